#include "ui/data_exchange.h"

#include "ui/dialog_ex.h"

CDataExchange::CDataExchange(CDialogEx* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
    if (m_bFailed)
        return nullptr;
    m_lastControl = m_pDlgWnd->GetDlgItem(id);
    return m_lastControl;
}
