#include "ui/data_exchange.h"

#include "ui/dialog_ex.h"
#include "ui/message_box.h"

namespace {

bool IsComboBox(HWND control) {
    wchar_t name[16] = {};
    GetClassNameW(control, name, 16);
    return lstrcmpiW(name, WC_COMBOBOXW) == 0;
}

std::wstring TextOf(HWND control) {
    std::wstring text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

} // namespace

void CDataExchange::Fail() {
    m_bFailed = TRUE;
    if (m_lastControl == nullptr)
        return;
    SetFocus(m_lastControl);
    if (IsComboBox(m_lastControl))
        SendMessageW(m_lastControl, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else
        SendMessageW(m_lastControl, EM_SETSEL, 0, -1);
}

void DDX_Text(CDataExchange* pDX, int id, std::wstring& value) {
    const HWND control = pDX->PrepareCtrl(id);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = TextOf(control);
    else
        SetWindowTextW(control, value.c_str());
}

void DDX_CBString(CDataExchange* pDX, int id, std::wstring& value) {
    const HWND box = pDX->PrepareCtrl(id);
    if (box == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(box);
        return;
    }
    // The list's own prefix search, which ignores case.
    const LRESULT found = value.empty() ? CB_ERR
                                        : SendMessageW(box, CB_FINDSTRING, WPARAM(-1),
                                                       reinterpret_cast<LPARAM>(value.c_str()));
    SendMessageW(box, CB_SETCURSEL, found == CB_ERR ? WPARAM(-1) : WPARAM(found), 0);
    if (found == CB_ERR)
        SetWindowTextW(box, value.c_str());
}

void DDV_MaxChars(CDataExchange* pDX, const std::wstring& value, int maxChars) {
    const HWND control = pDX->LastControl();
    if (pDX->Failed() || control == nullptr)
        return;
    if (!pDX->m_bSaveAndValidate) {
        SendMessageW(control, IsComboBox(control) ? CB_LIMITTEXT : EM_LIMITTEXT, WPARAM(maxChars),
                     0);
        return;
    }
    if (value.size() <= size_t(maxChars))
        return;
    AfxMessageBox(L"Enter no more than " + std::to_wstring(maxChars) + L" characters.",
                  MB_ICONEXCLAMATION);
    pDX->Fail();
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value) {
    const HWND box = pDX->PrepareCtrl(id);
    if (box == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? TRUE : FALSE;
    else
        SendMessageW(box, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}
