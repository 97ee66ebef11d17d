// The main dialog: the server to ask, "Synchronise time", the hourly timer and the outcome in a
// one-line status text. Each synchronisation runs on a worker thread of its own, never two at
// once.
#pragma once

#include "ui/dialog_ex.h"
#include "ui/thread.h"

#include <string>

class CChronexDlg : public CDialogEx {
public:
    CChronexDlg();
    ~CChronexDlg() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(UINT id) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;

    void OnBnClickedSynchronise();
    void OnBnClickedHourly();

    CWinThread* m_pSyncThread = nullptr;
    HICON m_hAppIcon;
    std::wstring m_strStatus;
    std::wstring m_strServer;
    BOOL m_bHourly = FALSE;

private:
    static UINT SyncThreadProc(LPVOID param);
    void StartSyncThread();
    BOOL TakeServerName(std::wstring& server);
    void ShowOutcome(const std::wstring& status);
};
