#include "ui/dialog_ex.h"

#include "dialog_builder.h"
#include "dialog_window.h"
#include "icons.h"
#include "ui/dialog_workers.h"
#include "ui/resources.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>

CDialogEx::CDialogEx(UINT templateId, CDialogEx* parent)
    : m_template(FindDialogTemplate(int(templateId))), m_parent(parent) {}

CDialogEx::~CDialogEx() {
    DestroyWindow();
}

BOOL DialogState::CreateWindow(CDialogEx& dialog) {
    DialogState& state = dialog.m_state;
    if (dialog.m_template == nullptr || state.window != nullptr)
        return FALSE;
    if (!dialog.m_calls) {
        state.wakeup = std::make_unique<ThreadWakeup>([&dialog] { dialog.m_calls->RunPending(); });
        dialog.m_calls =
            std::make_unique<DialogThreadCalls>([&state] { return state.wakeup->Wake(); });
        dialog.m_workers = std::make_unique<DialogWorkers>(dialog.m_calls.get(),
                                                           [&dialog] { return dialog.Window(); });
    }
    const HWND parent = dialog.m_parent != nullptr ? dialog.m_parent->Window() : nullptr;
    state.window = new DialogWindow(&dialog, parent);
    state.controls = BuildDialog(*dialog.m_template, state.window,
                                 [&dialog](int id) { dialog.OnCommand(UINT(id)); });
    return TRUE;
}

void DialogState::Command(CDialogEx& dialog, UINT id) {
    dialog.OnCommand(id);
}

void DialogState::ShowSystemMenu(CDialogEx& dialog, const QPoint& position) {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    if (menu == nullptr)
        return;
    if (const UINT_PTR id = menu->TrackPopupMenu(position, dialog.Window()); id != 0)
        dialog.OnSysCommand(UINT(id), 0);
}

void DialogState::Paint(CDialogEx& dialog) {
    dialog.OnPaint();
}

namespace {

void FocusFirstTabStop(QWidget* window) {
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

INT_PTR CDialogEx::DoModal() {
    if (!DialogState::CreateWindow(*this))
        return -1;
    if (OnInitDialog())
        FocusFirstTabStop(m_state.window);
    const INT_PTR result = m_state.window->exec();
    DestroyWindow();
    return result;
}

BOOL CDialogEx::Create() {
    if (!DialogState::CreateWindow(*this))
        return FALSE;
    if (OnInitDialog())
        FocusFirstTabStop(m_state.window);
    m_state.window->show();
    return TRUE;
}

void CDialogEx::EndDialog(int result) {
    if (m_state.window != nullptr)
        m_state.window->done(result);
}

void CDialogEx::DestroyWindow() {
    if (m_calls)
        m_calls->Close();
    m_state.timers.clear();
    m_state.controls.clear();
    delete m_state.window;
    m_state.window = nullptr;
}

CMenu* CDialogEx::GetSystemMenu(BOOL revert) {
    if (m_template == nullptr || !(m_template->style & WS_SYSMENU))
        return nullptr;
    if (revert || !m_state.systemMenu) {
        // The system commands that apply under a window manager.
        m_state.systemMenu = std::make_unique<CMenu>();
        if (m_template->style & WS_MINIMIZEBOX)
            m_state.systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, L"Mi&nimise");
        m_state.systemMenu->AppendMenu(MF_STRING, SC_CLOSE, L"&Close");
    }
    return revert ? nullptr : m_state.systemMenu.get();
}

void CDialogEx::OnSysCommand(UINT id, LPARAM) {
    if (m_state.window == nullptr)
        return;
    switch (id & 0xFFF0) {
    case SC_MINIMIZE: m_state.window->showMinimized(); break;
    case SC_CLOSE: m_state.window->close(); break;
    }
}

void CDialogEx::SetIcon(HICON icon, BOOL) {
    if (m_state.window != nullptr)
        m_state.window->setWindowIcon(ToQIcon(icon));
}

UINT_PTR CDialogEx::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC) {
    if (m_state.window == nullptr || id == 0)
        return 0;
    QTimer*& timer = m_state.timers[id];
    if (timer == nullptr) {
        timer = new QTimer(m_state.window);
        timer->setObjectName(QStringLiteral("timer %1").arg(id));
        // A coarse timer may drift by a twentieth of its period: three minutes in an hour.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [this, id] { OnTimer(id); });
    }
    timer->start(int(elapse));
    return id;
}

BOOL CDialogEx::KillTimer(UINT_PTR id) {
    const auto it = m_state.timers.find(id);
    if (it == m_state.timers.end())
        return FALSE;
    delete it->second;
    m_state.timers.erase(it);
    return TRUE;
}

void CDialogEx::OnTimer(UINT_PTR) {}

// The window manager draws minimised windows itself, so under X11 this paints only the
// dialog's background.
void CDialogEx::OnPaint() {}

HCURSOR CDialogEx::OnQueryDragIcon() {
    return nullptr;
}

BOOL CDialogEx::IsIconic() const {
    return m_state.window != nullptr && m_state.window->isMinimized();
}

void CDialogEx::PaintIcon(HICON icon) {
    if (m_state.window == nullptr)
        return;
    QPainter painter(m_state.window);
    const int size = m_state.window->style()->pixelMetric(QStyle::PM_LargeIconSize);
    const QRect area((m_state.window->width() - size + 1) / 2,
                     (m_state.window->height() - size + 1) / 2, size, size);
    ToQIcon(icon).paint(&painter, area);
}

HWND CDialogEx::GetDlgItem(int id) const {
    const auto it = m_state.controls.find(id);
    return it != m_state.controls.end() ? it->second : nullptr;
}

void CDialogEx::SetDlgItemText(int id, const std::wstring& text) {
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        label->setText(QString::fromStdWString(text));
}

HWND CDialogEx::Window() const {
    return m_state.window;
}
