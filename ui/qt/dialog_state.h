// What a dialog keeps of its Qt window, and the window's way to the dialog's handlers.
#pragma once

#include "menu.h"
#include "thread_wakeup.h"
#include "window_types.h"

#include <map>
#include <memory>

class CDialogEx;
class DialogWindow;
class QPoint;
class QTimer;

class DialogState {
public:
    DialogWindow* window = nullptr;
    std::map<int, QWidget*> controls;
    std::unique_ptr<CMenu> systemMenu;
    std::map<UINT_PTR, QTimer*> timers;
    std::unique_ptr<ThreadWakeup> wakeup;

    static BOOL CreateWindow(CDialogEx& dialog);
    // The window's events.
    static void Command(CDialogEx& dialog, UINT id);
    static void ShowSystemMenu(CDialogEx& dialog, const QPoint& position);
    static void Paint(CDialogEx& dialog);
};
