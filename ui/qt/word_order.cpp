#include "word_order.h"

#include <QString>

namespace {

bool WeighsNothing(QChar c) {
    return c == u'-' || c == u'\'';
}

QString WithoutHyphensAndApostrophes(const QString& text) {
    QString words;
    words.reserve(text.size());
    for (const QChar c : text)
        if (!WeighsNothing(c))
            words += c;
    return words;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

int CompareWords(const QString& a, const QString& b) {
    const int words = QString::compare(WithoutHyphensAndApostrophes(a),
                                       WithoutHyphensAndApostrophes(b), Qt::CaseInsensitive);
    if (words != 0)
        return Sign(words);
    // Otherwise equal: the text with fewer hyphens and apostrophes first ("coop", "co-op"),
    // then the whole texts, so that an earlier hyphen sorts first ("a-bc", "ab-c").
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return Sign(QString::compare(a, b, Qt::CaseInsensitive));
}
