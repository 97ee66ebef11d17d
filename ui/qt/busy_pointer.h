// The busy pointer over one window and its controls while work runs for it. The windows it
// owns, such as its message boxes, keep their own pointers.
#pragma once

#include <QCursor>
#include <QPointer>
#include <optional>
#include <vector>

class QWidget;

class BusyPointer {
public:
    // Shows the busy pointer over window and every control in it, also those with a pointer
    // of their own (an edit field's text cursor).
    void Show(QWidget* window);
    // Gives the window and its controls their own pointers back.
    void Hide();
    bool Shown() const { return !m_saved.empty(); }

private:
    struct Saved {
        QPointer<QWidget> widget;
        std::optional<QCursor> own; // none: it showed its parent's pointer
    };
    void MakeBusy(QWidget* widget);

    std::vector<Saved> m_saved;
};
