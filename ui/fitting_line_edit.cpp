#include "ui/fitting_line_edit.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

namespace {

class FittingValidator : public QValidator {
public:
    explicit FittingValidator(FittingLineEdit* edit) : QValidator(edit), m_edit(edit) {
        // The field's text is already the new one while it is validated: remember the last.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_shownWidth = Width(text); });
    }

    State validate(QString& text, int&) const override {
        // A text wider than the field, set by the program, may still be edited down.
        return m_edit->Fits(text) || Width(text) <= m_shownWidth ? Acceptable : Invalid;
    }

private:
    int Width(const QString& text) const { return m_edit->fontMetrics().horizontalAdvance(text); }

    FittingLineEdit* m_edit;
    int m_shownWidth = 0;
};

// QLineEdit's own margin on each side of the text, and room for the cursor after it.
constexpr int textMargin = 2;
constexpr int cursorWidth = 1;

} // namespace

FittingLineEdit::FittingLineEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new FittingValidator(this));
}

int FittingLineEdit::VisibleTextWidth() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * textMargin - cursorWidth;
}

bool FittingLineEdit::Fits(const QString& text) const {
    return fontMetrics().horizontalAdvance(text) <= VisibleTextWidth();
}
