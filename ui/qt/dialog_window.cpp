#include "dialog_window.h"

#include "ui/dialog_ex.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

DialogWindow::DialogWindow(CDialogEx* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

void DialogWindow::reject() {
    DialogState::Command(*m_owner, IDCANCEL);
}

// The window manager owns the title bar's menu, so the system menu is the dialog's context
// menu: the right mouse button, the Menu key, and Shift+F10.
void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
    DialogState::ShowSystemMenu(*m_owner, event->globalPos());
}

void DialogWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    DialogState::Paint(*m_owner);
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        DialogState::ShowSystemMenu(*m_owner, mapToGlobal(QPoint(0, 0)));
        return;
    }
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        DialogState::Command(*m_owner, ID_HELP);
        return;
    }
    QDialog::keyPressEvent(event);
}
