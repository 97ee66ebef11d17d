// An edit field without horizontal scrolling: typing and pasting stop at the text that fits
// in its visible width. A longer text set by the program is kept whole, and may be shortened.
#pragma once

#include <QLineEdit>

class FittingLineEdit : public QLineEdit {
public:
    explicit FittingLineEdit(QWidget* parent = nullptr);

    bool Fits(const QString& text) const;

    // The width available to the text, in pixels.
    int VisibleTextWidth() const;

    // TRUE while the field handles one of its own events: what changes its text then comes
    // from the user (typing, pasting, dropping), not from the program.
    bool UserEditing() const { return m_userEditing; }

protected:
    bool event(QEvent* event) override;

private:
    bool m_userEditing = false;
};
