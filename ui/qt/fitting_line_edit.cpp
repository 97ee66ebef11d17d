#include "fitting_line_edit.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <algorithm>

namespace {

class FittingValidator : public QValidator {
public:
    explicit FittingValidator(FittingLineEdit* edit) : QValidator(edit), m_edit(edit) {
        // The field's text is already the new one while it is validated: remember the last.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_shown = text;
            m_shownWidth = Width(text);
        });
    }

    State validate(QString& text, int& cursor) const override {
        if (Shows(text))
            return Acceptable;
        return m_edit->UserEditing() && KeepWhatFits(text, cursor) ? Acceptable : Invalid;
    }

private:
    int Width(const QString& text) const { return m_edit->fontMetrics().horizontalAdvance(text); }

    // A text wider than the field, set by the program, may still be edited down.
    bool Shows(const QString& text) const {
        return m_edit->Fits(text) || Width(text) <= m_shownWidth;
    }

    // Of a text the user inserted (typed, pasted or dropped), keeps the longest beginning that
    // fits, as a field that does not scroll does. The inserted text ends at the cursor; what
    // follows it, and what precedes it up to the first difference, is the shown text's.
    bool KeepWhatFits(QString& text, int& cursor) const {
        const qsizetype tail = text.size() - cursor;
        if (tail < 0 || tail > m_shown.size() || !text.endsWith(QStringView(m_shown).right(tail)))
            return false;
        const qsizetype limit = std::min<qsizetype>(cursor, m_shown.size() - tail);
        qsizetype start = 0;
        while (start < limit && text[start] == m_shown[start])
            ++start;
        for (qsizetype end = cursor - 1; end >= start; --end) {
            if (end > start && text[end - 1].isHighSurrogate())
                continue; // never half a character
            QString kept = text.left(end) + text.mid(cursor);
            if (!Shows(kept))
                continue;
            // Nothing inserted and nothing replaced: the edit is refused as a whole.
            if (kept == m_shown)
                return false;
            text = std::move(kept);
            cursor = int(end);
            return true;
        }
        return false;
    }

    FittingLineEdit* m_edit;
    QString m_shown;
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

bool FittingLineEdit::event(QEvent* event) {
    const bool outer = m_userEditing;
    m_userEditing = true;
    const bool handled = QLineEdit::event(event);
    m_userEditing = outer;
    return handled;
}
