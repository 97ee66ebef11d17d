#include "dialog_ex.h"

#include "busy_pointer.h"
#include "dialog_memory.h"
#include "ui/data_exchange.h"
#include "ui/dialog_workers.h"
#include "ui/resources.h"
#include "ui/win_app.h"

#include <string>

namespace {

// Posted by a worker: work waits for the dialog's thread.
constexpr UINT WM_RUN_PENDING = WM_APP + 1;

std::wstring Widened(const char* text) {
    std::wstring wide;
    for (const char* c = text; *c != '\0'; ++c)
        wide.push_back(wchar_t(static_cast<unsigned char>(*c)));
    return wide;
}

} // namespace

CDialogEx::CDialogEx(UINT templateId, CDialogEx* parent)
    : m_template(FindDialogTemplate(int(templateId))), m_parent(parent) {}

CDialogEx::~CDialogEx() {
    DestroyWindow();
}

INT_PTR CDialogEx::DoModal() {
    if (m_template == nullptr || m_hWnd != nullptr)
        return -1;
    m_templateMemory = DialogMemory(*m_template);
    // Without a parent, the window active now is the owner, which waits as long as this runs.
    const HWND owner = m_parent != nullptr ? m_parent->m_hWnd : GetActiveWindow();
    m_modal = TRUE;
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(m_templateMemory.data()),
        owner, &CDialogEx::DialogProc, reinterpret_cast<LPARAM>(this));
    m_modal = FALSE;
    return result;
}

BOOL CDialogEx::Create() {
    if (m_template == nullptr || m_hWnd != nullptr)
        return FALSE;
    m_templateMemory = DialogMemory(*m_template);
    const HWND owner = m_parent != nullptr ? m_parent->m_hWnd : nullptr;
    const HWND window = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(m_templateMemory.data()),
        owner, &CDialogEx::DialogProc, reinterpret_cast<LPARAM>(this));
    if (window == nullptr)
        return FALSE;
    ShowWindow(window, SW_SHOW);
    return TRUE;
}

void CDialogEx::EndDialog(int result) {
    if (m_hWnd == nullptr)
        return;
    if (m_modal)
        ::EndDialog(m_hWnd, result);
    else
        ::DestroyWindow(m_hWnd);
}

void CDialogEx::DestroyWindow() {
    Closed();
    if (m_hWnd != nullptr)
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

INT_PTR CALLBACK CDialogEx::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        return reinterpret_cast<CDialogEx*>(lParam)->Initialise(window);
    }
    auto* dialog = reinterpret_cast<CDialogEx*>(GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr || dialog->m_hWnd != window)
        return FALSE;
    return dialog->Handle(message, wParam, lParam);
}

BOOL CDialogEx::Initialise(HWND window) {
    m_hWnd = window;
    m_calls = std::make_unique<DialogThreadCalls>(
        [window] { return PostMessageW(window, WM_RUN_PENDING, 0, 0) != FALSE; });
    m_workers = std::make_unique<DialogWorkers>(m_calls.get(), [this] { return m_hWnd; });
    for (const ControlTemplate& control : m_template->controls) {
        for (const char* entry : control.initData) {
            SendDlgItemMessageW(window, control.id, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(Widened(entry).c_str()));
        }
    }
    return OnInitDialog();
}

// A handler may run a modal loop (the About box) in which other handlers run: each call keeps
// its own answer.
BOOL CDialogEx::Handled(const std::function<void()>& handler) {
    const BOOL outer = m_useDefault;
    m_useDefault = FALSE;
    handler();
    const BOOL handled = !m_useDefault;
    m_useDefault = outer;
    return handled;
}

void CDialogEx::Closed() {
    if (m_calls)
        m_calls->Close();
}

INT_PTR CDialogEx::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_HELP: OnCommand(ID_HELP); return TRUE;
    case WM_SYSCOMMAND: return Handled([&] { OnSysCommand(UINT(wParam), lParam); });
    case WM_PAINT: return Handled([&] { OnPaint(); });
    case WM_QUERYDRAGICON:
        // One of the few messages whose result is the dialog procedure's return value itself,
        // not DWLP_MSGRESULT; nullptr leaves it to the system.
        return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_TIMER: OnTimer(wParam); return TRUE;
    case WM_SETCURSOR:
        if (!BusyPointer::SetCursorFor(m_hWnd))
            return FALSE;
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_RUN_PENDING:
        if (m_calls)
            m_calls->RunPending();
        return TRUE;
    case WM_DESTROY: Closed(); return FALSE;
    case WM_NCDESTROY: m_hWnd = nullptr; return FALSE;
    }
    return FALSE;
}

// The dialog manager's own handling: moving, minimising, closing.
void CDialogEx::OnSysCommand(UINT, LPARAM) {
    m_useDefault = TRUE;
}

void CDialogEx::OnTimer(UINT_PTR) {}

void CDialogEx::OnPaint() {
    m_useDefault = TRUE;
}

HCURSOR CDialogEx::OnQueryDragIcon() {
    return nullptr;
}

BOOL CDialogEx::IsIconic() const {
    return m_hWnd != nullptr && ::IsIconic(m_hWnd);
}

void CDialogEx::PaintIcon(HICON icon) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon);
    EndPaint(m_hWnd, &paint);
}

CMenu* CDialogEx::GetSystemMenu(BOOL revert) {
    if (m_hWnd == nullptr)
        return nullptr;
    const HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    if (revert || menu == nullptr)
        return nullptr;
    m_systemMenu.m_hMenu = menu;
    return &m_systemMenu;
}

void CDialogEx::SetIcon(HICON icon, BOOL bigIcon) {
    if (m_hWnd != nullptr)
        SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                     reinterpret_cast<LPARAM>(icon));
}

UINT_PTR CDialogEx::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    return m_hWnd != nullptr ? ::SetTimer(m_hWnd, id, elapse, timerProc) : 0;
}

BOOL CDialogEx::KillTimer(UINT_PTR id) {
    return m_hWnd != nullptr && ::KillTimer(m_hWnd, id);
}

HWND CDialogEx::GetDlgItem(int id) const {
    return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr;
}

void CDialogEx::SetDlgItemText(int id, const std::wstring& text) {
    if (m_hWnd != nullptr)
        ::SetDlgItemTextW(m_hWnd, id, text.c_str());
}
