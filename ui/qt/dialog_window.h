// The Qt window of a CDialogEx: passes the window's events on to the dialog's handlers.
#pragma once

#include <QDialog>

class CDialogEx;

class DialogWindow : public QDialog {
public:
    DialogWindow(CDialogEx* owner, QWidget* parent);

    // Esc and the close button.
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CDialogEx* m_owner;
};
