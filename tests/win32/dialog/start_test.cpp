// The dialog as it opens: its controls, their order and their places.
#include "dialog_fixture.h"

#include <vector>

namespace {

std::vector<std::wstring> ListOf(HWND box) {
    std::vector<std::wstring> entries;
    const auto count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring text(size_t(SendMessageW(box, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
        text.resize(size_t(
            SendMessageW(box, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()))));
        entries.push_back(text);
    }
    return entries;
}

TEST_F(DialogTest, OpensWithTheDefaultServerSelectedAndFocusOnSynchronise) {
    EXPECT_EQ(L"Chronex v1.08", TextOf(dlg.Window()));
    // The list's own sort puts the main server before the others of NIST; NTS's servers
    // among them.
    EXPECT_EQ((std::vector<std::wstring>{
                  L"ntppool1.time.nl",    L"ntppool2.time.nl",    L"nts.netnod.se",
                  L"ptbtime1.ptb.de",     L"ptbtime2.ptb.de",     L"ptbtime3.ptb.de",
                  L"ptbtime4.ptb.de",     L"time.cloudflare.com", L"time.nist.gov",
                  L"time-a-g.nist.gov",   L"time-a-wwv.nist.gov", L"time-b-g.nist.gov",
                  L"time-b-wwv.nist.gov", L"time-c-g.nist.gov",   L"time-c-wwv.nist.gov",
                  L"time-d-g.nist.gov",   L"time-d-wwv.nist.gov", L"time-e-g.nist.gov",
                  L"time-e-wwv.nist.gov", L"utcnist.colorado.edu"}),
              ListOf(dlg.Server()));
    EXPECT_EQ(L"time.nist.gov", TextOf(dlg.Server()));
    EXPECT_EQ(8, SendMessageW(dlg.Server(), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(L"", TextOf(dlg.Status()));
    EXPECT_EQ(BST_UNCHECKED, SendMessageW(dlg.Hourly(), BM_GETCHECK, 0, 0));
    EXPECT_EQ(dlg.GetDlgItem(IDOK), GetFocus());
    EXPECT_EQ(100, SendMessageW(dlg.ServerEdit(), EM_GETLIMITTEXT, 0, 0));
}

TEST_F(DialogTest, TabGoesThroughTheControlsInTheirOrder) {
    const HWND order[] = {dlg.GetDlgItem(IDCANCEL), dlg.ServerEdit(), dlg.Nts(), dlg.Hourly(),
                          dlg.GetDlgItem(IDOK)};
    for (const HWND next : order) {
        PressKey(GetFocus(), VK_TAB);
        EXPECT_EQ(next, GetFocus());
    }
}

// A control's place in the dialog's client area.
RECT PlaceOf(HWND control) {
    RECT area;
    GetWindowRect(control, &area);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
    return area;
}

TEST_F(DialogTest, EachControlKeepsClearOfTheOthersInsideTheDialog) {
    std::vector<HWND> controls;
    for (HWND c = GetWindow(dlg.Window(), GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        controls.push_back(c);
    ASSERT_EQ(7u, controls.size());
    RECT client;
    GetClientRect(dlg.Window(), &client);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const RECT area = PlaceOf(controls[i]);
        RECT inside;
        IntersectRect(&inside, &area, &client);
        EXPECT_TRUE(EqualRect(&inside, &area)) << TextOf(controls[i]);
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const RECT other = PlaceOf(controls[j]);
            RECT both;
            EXPECT_FALSE(IntersectRect(&both, &area, &other))
                << TextOf(controls[i]) << " and " << TextOf(controls[j]);
        }
    }
}

} // namespace
