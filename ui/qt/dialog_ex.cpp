#include "dialog_ex.h"

#include "dialog_builder.h"
#include "dialog_window.h"
#include "icons.h"
#include "ui/data_exchange.h"
#include "ui/dialog_workers.h"
#include "ui/resources.h"
#include "ui/win_app.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>

CDialogEx::CDialogEx(UINT templateId, CDialogEx* parent)
    : m_template(FindDialogTemplate(int(templateId))), m_parent(parent) {}

CDialogEx::~CDialogEx() {
    DestroyWindow();
}

BOOL CDialogEx::CreateWindow() {
    if (m_template == nullptr || m_window != nullptr)
        return FALSE;
    if (!m_calls) {
        m_wakeup = std::make_unique<ThreadWakeup>([this] { m_calls->RunPending(); });
        m_calls = std::make_unique<DialogThreadCalls>([this] { return m_wakeup->Wake(); });
        m_workers = std::make_unique<DialogWorkers>(m_calls.get(), [this] { return Window(); });
    }
    m_window = new DialogWindow(this, m_parent != nullptr ? m_parent->Window() : nullptr);
    m_controls = BuildDialog(*m_template, m_window, [this](int id) { OnCommand(UINT(id)); });
    return TRUE;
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
    if (!CreateWindow())
        return -1;
    if (OnInitDialog())
        FocusFirstTabStop(m_window);
    const INT_PTR result = m_window->exec();
    DestroyWindow();
    return result;
}

BOOL CDialogEx::Create() {
    if (!CreateWindow())
        return FALSE;
    if (OnInitDialog())
        FocusFirstTabStop(m_window);
    m_window->show();
    return TRUE;
}

void CDialogEx::EndDialog(int result) {
    if (m_window != nullptr)
        m_window->done(result);
}

void CDialogEx::DestroyWindow() {
    if (m_calls)
        m_calls->Close();
    m_timers.clear();
    m_controls.clear();
    delete m_window;
    m_window = nullptr;
}

CMenu* CDialogEx::GetSystemMenu(BOOL revert) {
    if (m_template == nullptr || !(m_template->style & WS_SYSMENU))
        return nullptr;
    if (revert || !m_systemMenu) {
        // The system commands that apply under a window manager.
        m_systemMenu = std::make_unique<CMenu>();
        if (m_template->style & WS_MINIMIZEBOX)
            m_systemMenu->AppendMenu(MF_STRING, SC_MINIMIZE, L"Mi&nimise");
        m_systemMenu->AppendMenu(MF_STRING, SC_CLOSE, L"&Close");
    }
    return revert ? nullptr : m_systemMenu.get();
}

void CDialogEx::ShowSystemMenu(const QPoint& position) {
    CMenu* menu = GetSystemMenu(FALSE);
    if (menu == nullptr)
        return;
    if (const UINT_PTR id = menu->TrackPopupMenu(position, m_window); id != 0)
        OnSysCommand(UINT(id), 0);
}

void CDialogEx::OnSysCommand(UINT id, LPARAM) {
    if (m_window == nullptr)
        return;
    switch (id & 0xFFF0) {
    case SC_MINIMIZE: m_window->showMinimized(); break;
    case SC_CLOSE: m_window->close(); break;
    }
}

void CDialogEx::SetIcon(HICON icon, BOOL) {
    if (m_window != nullptr)
        m_window->setWindowIcon(ToQIcon(icon));
}

UINT_PTR CDialogEx::SetTimer(UINT_PTR id, UINT elapse, void*) {
    if (m_window == nullptr || id == 0)
        return 0;
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(m_window);
        timer->setObjectName(QStringLiteral("timer %1").arg(id));
        // A coarse timer may drift by a twentieth of its period: three minutes in an hour.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [this, id] { OnTimer(id); });
    }
    timer->start(int(elapse));
    return id;
}

BOOL CDialogEx::KillTimer(UINT_PTR id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    delete it->second;
    m_timers.erase(it);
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
    return m_window != nullptr && m_window->isMinimized();
}

void CDialogEx::PaintIcon(HICON icon) {
    if (m_window == nullptr)
        return;
    QPainter painter(m_window);
    const int size = m_window->style()->pixelMetric(QStyle::PM_LargeIconSize);
    const QRect area((m_window->width() - size + 1) / 2, (m_window->height() - size + 1) / 2, size,
                     size);
    ToQIcon(icon).paint(&painter, area);
}

QWidget* CDialogEx::GetDlgItem(int id) const {
    const auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second : nullptr;
}

void CDialogEx::SetDlgItemText(int id, const std::wstring& text) {
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        label->setText(QString::fromStdWString(text));
}

QWidget* CDialogEx::Window() const {
    return m_window;
}
