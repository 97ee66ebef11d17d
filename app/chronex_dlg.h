// The main dialog: the server to ask, "Synchronise time", the hourly timer, authenticated time
// (NTS) and the outcome in the status line. Each synchronisation runs on a worker thread of its
// own, never two at once.
#pragma once

#include "sync/dialog_exchange.h"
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
    void OnBnClickedNts();

    CWinThread* m_pSyncThread = nullptr;
    HICON m_hAppIcon;
    std::wstring m_strStatus;
    std::wstring m_strServer;
    BOOL m_bHourly = FALSE;
    BOOL m_bNts = FALSE;
    // Whether the NTS cookies of the last authenticated synchronisation, which stay where the
    // exchanges run, serve the next one of its server. Touched on the dialog's thread alone: a
    // worker takes it at its start and sets it again at its end.
    bool m_bCookiesKept = false;
    // What the server of the last run said by a Kiss-o'-Death: touched on the dialog's thread
    // alone, as the cookies' flag.
    KissMemory m_kisses;

private:
    static UINT SyncThreadProc(LPVOID param);
    void StartSyncThread();
    BOOL TakeServerName(std::wstring& server, BOOL& nts);
    void ShowOutcome(const std::wstring& status, BOOL nts);
};
