#include "dialog_window.h"

#include "dialog_ex.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

DialogWindow::DialogWindow(CDialogEx* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

void DialogWindow::reject() {
    m_owner->OnCommand(IDCANCEL);
}

// The window manager owns the title bar's menu, so the system menu is the dialog's context
// menu: the right mouse button, the Menu key, and Shift+F10.
void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    m_owner->ShowSystemMenu(event->globalPos());
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    m_owner->OnPaint();
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        m_owner->ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        m_owner->OnCommand(ID_HELP);
        return;
    }
    QDialog::keyPressEvent(event);
}
