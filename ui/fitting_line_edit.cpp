#include "ui/fitting_line_edit.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

namespace {

class FittingValidator : public QValidator {
public:
    explicit FittingValidator(FittingLineEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& text, int&) const override {
        if (m_edit->Fits(text))
            return Acceptable;
        // A text wider than the field, set by the program, may still be edited down.
        const QFontMetrics metrics = m_edit->fontMetrics();
        return metrics.horizontalAdvance(text) <= metrics.horizontalAdvance(m_edit->text())
                   ? Acceptable
                   : Invalid;
    }

private:
    FittingLineEdit* m_edit;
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
