#include "busy_pointer.h"

#include <QWidget>

void BusyPointer::Show(QWidget* window) {
    if (window == nullptr || Shown())
        return;
    MakeBusy(window);
    // The others follow the window's pointer unless they have one of their own.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() == window && control->testAttribute(Qt::WA_SetCursor))
            MakeBusy(control);
    }
}

void BusyPointer::Hide() {
    for (const Saved& entry : m_saved) {
        if (entry.widget.isNull())
            continue;
        if (entry.own)
            entry.widget->setCursor(*entry.own);
        else
            entry.widget->unsetCursor();
    }
    m_saved.clear();
}

void BusyPointer::MakeBusy(QWidget* widget) {
    std::optional<QCursor> own;
    if (widget->testAttribute(Qt::WA_SetCursor))
        own = widget->cursor();
    m_saved.push_back({widget, own});
    widget->setCursor(Qt::WaitCursor);
}
