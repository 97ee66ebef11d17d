// Data exchange between a dialog's controls and its members, in either direction, with the
// validation of the values taken from the controls.
#pragma once

#include "window_types.h"

#include <string>

class CDialogEx;

class CDataExchange {
public:
    CDataExchange(CDialogEx* dialog, BOOL saveAndValidate);

    // TRUE: controls to members; FALSE: members to controls.
    BOOL m_bSaveAndValidate;
    CDialogEx* m_pDlgWnd;

    // The control with this id, remembered for the validations that follow it; nullptr once the
    // exchange has failed, which stops it.
    HWND PrepareCtrl(int id);
    HWND LastControl() const { return m_lastControl; }
    // A value was refused (and the user told): the focus goes back to the last control with its
    // text selected, and the exchange stops.
    void Fail();
    BOOL Failed() const { return m_bFailed; }

private:
    HWND m_lastControl = nullptr;
    BOOL m_bFailed = FALSE;
};

// A static text or an edit field.
void DDX_Text(CDataExchange* pDX, int id, std::wstring& value);
// A combo box with an edit field. To the control: the first list entry that begins with the
// value, ignoring case, is selected; only when none does, the edit field is set to the value.
void DDX_CBString(CDataExchange* pDX, int id, std::wstring& value);
// Limits the last control's edit field to maxChars, and refuses a longer value from it.
void DDV_MaxChars(CDataExchange* pDX, const std::wstring& value, int maxChars);
// A check box.
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
