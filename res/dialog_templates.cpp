// The main dialog and the About box. Positions and sizes are in dialog units; the controls are
// listed in tab order.
#include "res/public_nts_servers.h"
#include "res/resource.h"
#include "ui/resources.h"

#include <iterator>
#include <vector>

namespace {

// Public NIST Internet Time Service hosts, time.nist.gov the default server; then the public
// servers of authenticated time (NTS), for "Authenticate with NTS".
std::vector<const char*> ServerList() {
    std::vector<const char*> list = {
        "time.nist.gov",       "time-a-g.nist.gov",   "time-b-g.nist.gov",   "time-c-g.nist.gov",
        "time-d-g.nist.gov",   "time-e-g.nist.gov",   "time-a-wwv.nist.gov", "time-b-wwv.nist.gov",
        "time-c-wwv.nist.gov", "time-d-wwv.nist.gov", "time-e-wwv.nist.gov", "utcnist.colorado.edu",
    };
    list.insert(list.end(), std::begin(publicNtsServers), std::end(publicNtsServers));
    return list;
}

// clang-format off
const DialogTemplate aboutBox{
    IDD_ABOUTBOX, L"About Chronex", 200, 62,
    L"Lucida Console", 9, 400, 238,
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
    {
        // id          kind                    text                                icon           x    y    w    h   style
        {IDC_STATIC, ControlKind::Icon,       L"",                                IDR_MAINFRAME, 14,  14,  18,  21, SS_ICON, {}},
        {IDC_STATIC, ControlKind::Static,     L"Chronex, Version 1.08",           0,             42,  14, 114,   8, SS_LEFT | SS_NOPREFIX | WS_GROUP, {}},
        {IDC_STATIC, ControlKind::Static,     L"\u00a9 2026 The Chronex developers", 0,           42,  26, 143,   8, SS_LEFT | WS_GROUP, {}},
        {IDOK,       ControlKind::PushButton, L"OK",                              0,            143,  41,  50,  14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, {}},
    },
};

const DialogTemplate chronexDialog{
    IDD_CHRONEX_DIALOG, L"Chronex v1.08", 321, 92,
    L"Lucida Console", 9, 400, 238,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, WS_EX_APPWINDOW,
    {
        // id          kind                    text                            icon   x    y    w    h    style
        // Sized for the widest of the desktop's styles (Adwaita's padding), and each box under the
        // tallest server field they draw.
        {IDOK,       ControlKind::PushButton, L"Synchronise time",            0,    178,  66,  82,  14, BS_DEFPUSHBUTTON | WS_TABSTOP, {}},
        {IDCANCEL,   ControlKind::PushButton, L"Exit",                        0,    264,  66,  50,  14, WS_TABSTOP, {}},
        // Two lines high: the longest outcome, the set failure, takes two.
        {IDC_STATUS, ControlKind::Static,     L"",                            0,     12,  48, 300,  16, SS_LEFT | WS_GROUP, {}},
        {IDC_STATIC, ControlKind::Static,     L"SNTP server:",                0,     10,  14,  50,   8, SS_LEFT | WS_GROUP, {}},
        {IDC_SERVER, ControlKind::ComboBox,   L"",                            0,     66,  12, 246,  30, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
         ServerList()},
        // Under the server field it concerns, and next to it in tab order.
        {IDC_NTS,    ControlKind::CheckBox,   L"Authenticate with &NTS",      0,     66,  34, 110,  10, BS_AUTOCHECKBOX | WS_TABSTOP, {}},
        {IDC_HOURLY, ControlKind::CheckBox,   L"Synchronise time every hour", 0,     12,  66, 130,  10, BS_AUTOCHECKBOX | WS_TABSTOP, {}},
    },
};
// clang-format on

} // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate* t : {&aboutBox, &chronexDialog})
        if (t->id == id)
            return t;
    return nullptr;
}
