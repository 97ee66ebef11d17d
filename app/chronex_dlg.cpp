#include "app/chronex_dlg.h"

#include "app/about_dlg.h"
#include "platform/system.h"
#include "res/messages.h"
#include "res/resource.h"
#include "sync/dialog_exchange.h"
#include "sync/server_name.h"
#include "ui/data_exchange.h"
#include "ui/message_box.h"
#include "ui/resources.h"

#include <optional>
#include <utility>

namespace {

constexpr const wchar_t* defaultServer = L"time.nist.gov";
constexpr UINT hourMs = 3600000;

} // namespace

CChronexDlg::CChronexDlg()
    : CDialogEx(IDD_CHRONEX_DIALOG), m_hAppIcon(AfxLoadIcon(IDR_MAINFRAME)),
      m_strServer(defaultServer) {}

CChronexDlg::~CChronexDlg() {
    // A worker still running is let go first, so that it never touches the dialog again; then
    // the process waits for the end of its query.
    DestroyWindow();
    delete m_pSyncThread;
}

void CChronexDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
    DDX_CBString(pDX, IDC_SERVER, m_strServer);
    DDV_MaxChars(pDX, m_strServer, int(maxServerNameLength));
    DDX_Check(pDX, IDC_HOURLY, m_bHourly);
    DDX_Check(pDX, IDC_NTS, m_bNts);
}

BOOL CChronexDlg::OnCommand(UINT id) {
    switch (id) {
    case IDOK: OnBnClickedSynchronise(); return TRUE;
    case IDC_HOURLY: OnBnClickedHourly(); return TRUE;
    case IDC_NTS: OnBnClickedNts(); return TRUE;
    }
    return CDialogEx::OnCommand(id);
}

BOOL CChronexDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();

    if (CMenu* pSysMenu = GetSystemMenu(FALSE); pSysMenu != nullptr) {
        std::wstring strAboutMenu;
        LoadString(strAboutMenu, IDS_ABOUTBOX);
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hAppIcon, TRUE);
    SetIcon(m_hAppIcon, FALSE);

    const sys::NetworkStart network = sys::StartNetwork();
    if (network == sys::NetworkStart::failed) {
        AfxMessageBox(socketStartFailedMessage, MB_ICONERROR);
        return FALSE;
    }
    if (network == sys::NetworkStart::otherVersion) {
        AfxMessageBox(socketVersionMessage, MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

void CChronexDlg::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialogEx::OnSysCommand(id, lParam);
    }
}

// Minimised, the window shows its icon where the dialog was.
void CChronexDlg::OnPaint() {
    if (IsIconic())
        PaintIcon(m_hAppIcon);
    else
        CDialogEx::OnPaint();
}

// The icon goes with the mouse while the minimised window is dragged.
HCURSOR CChronexDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hAppIcon);
}

void CChronexDlg::OnBnClickedSynchronise() {
    StartSyncThread();
}

void CChronexDlg::OnBnClickedHourly() {
    UpdateData(TRUE);
    if (m_bHourly) {
        SetTimer(IDT_HOURLY_SYNC, hourMs, nullptr);
        StartSyncThread();
    } else {
        KillTimer(IDT_HOURLY_SYNC);
    }
    UpdateData(FALSE);
}

// The box alone is read: a run's end writes the members back to the controls, and must find
// the user's latest choice there, without taking the server field as it is typed meanwhile.
// Unticked, the kept cookies serve no later run.
void CChronexDlg::OnBnClickedNts() {
    CDataExchange dx(this, TRUE);
    DDX_Check(&dx, IDC_NTS, m_bNts);
    if (!m_bNts)
        m_bCookiesKept = false;
}

void CChronexDlg::OnTimer(UINT_PTR id) {
    StartSyncThread();
    CDialogEx::OnTimer(id);
}

// One worker at a time: a click or tick while one runs starts nothing. The thread object is
// kept after its thread ends, so that its exit code can still be read.
void CChronexDlg::StartSyncThread() {
    DWORD exitCode = 0;
    if (m_pSyncThread != nullptr && GetExitCodeThread(m_pSyncThread->m_hThread, &exitCode) &&
        exitCode == STILL_ACTIVE)
        return;
    delete m_pSyncThread;
    m_pSyncThread =
        AfxBeginThread(SyncThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
    if (m_pSyncThread == nullptr)
        return;
    m_pSyncThread->m_bAutoDelete = FALSE;
    m_pSyncThread->ResumeThread();
}

// Everything that touches the controls or the members runs on the dialog's thread while the
// worker waits; only the query itself runs on the worker. Once the dialog has closed, the
// worker finishes its query and touches nothing more.
UINT CChronexDlg::SyncThreadProc(LPVOID param) {
    auto* dlg = static_cast<CChronexDlg*>(param);
    std::wstring server;
    BOOL nts = FALSE;
    BOOL named = FALSE;
    bool keepCookies = false;
    std::optional<std::wstring> refused; // by the server's last Kiss-o'-Death, without sending
    if (!dlg->CallOnDialogThread([&] {
            named = dlg->TakeServerName(server, nts);
            keepCookies = std::exchange(dlg->m_bCookiesKept, false);
            if (named)
                refused = dlg->m_kisses.Refusal(server);
        }) ||
        !named)
        return 0;
    KissCode kiss = KissCode::none;
    const std::wstring status =
        refused ? *refused : SynchroniseFromDialog(server, nts != FALSE, keepCookies, &kiss);
    dlg->CallOnDialogThread([&] {
        if (!refused)
            dlg->m_kisses.Heard(server, kiss);
        dlg->ShowOutcome(status, nts);
    });
    return 0;
}

// Blanks the status line and takes the trimmed server name and the NTS box from the controls;
// an empty name is refused with a message box, and nothing more is written.
BOOL CChronexDlg::TakeServerName(std::wstring& server, BOOL& nts) {
    SetDlgItemText(IDC_STATUS, L"");
    UpdateData(TRUE);
    TrimServerName(m_strServer);
    if (m_strServer.empty()) {
        AfxMessageBox(emptyServerMessage, MB_ICONERROR);
        return FALSE;
    }
    server = m_strServer;
    nts = m_bNts;
    return TRUE;
}

// An authenticated run's cookies serve the next run unless the box was unticked meanwhile.
void CChronexDlg::ShowOutcome(const std::wstring& status, BOOL nts) {
    m_strStatus = status;
    UpdateData(FALSE);
    m_bCookiesKept = nts && m_bNts;
}
