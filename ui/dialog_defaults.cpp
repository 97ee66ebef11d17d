// What a dialog does the same way on every window system: its default commands, the data
// exchange with its controls and the hand-over of workers' calls.
#include "ui/dialog_ex.h"

#include "ui/data_exchange.h"
#include "ui/dialog_workers.h"
#include "ui/win_app.h"

BOOL CDialogEx::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialogEx::DoDataExchange(CDataExchange*) {}

BOOL CDialogEx::UpdateData(BOOL saveAndValidate) {
    if (Window() == nullptr)
        return FALSE;
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return !exchange.Failed();
}

BOOL CDialogEx::OnCommand(UINT id) {
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
    else
        return AfxGetApp() != nullptr && AfxGetApp()->OnCmdMsg(id);
    return TRUE;
}

void CDialogEx::OnOK() {
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialogEx::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialogEx::CallOnDialogThread(const std::function<void()>& work) {
    return m_workers ? m_workers->Call(work) : FALSE;
}
