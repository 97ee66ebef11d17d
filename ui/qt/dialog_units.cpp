#include "dialog_units.h"

#include <QFontMetrics>

QFont DialogFont(const DialogTemplate& dialog) {
    // Where the face is missing, the style hint picks the system's monospaced font; asking
    // for the face alone first would load a font that is not used.
    QFont font(QString::fromWCharArray(dialog.fontName), dialog.pointSize,
               dialog.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average over the 52 letters, rounded to the nearest pixel.
    return {(width / 26 + 1) / 2, metrics.height()};
}

namespace {

int Scale(int value, int base, int divisor) {
    return (value * base + divisor / 2) / divisor;
}

} // namespace

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
    return QRect(Scale(x, units.cx, 4), Scale(y, units.cy, 8), Scale(width, units.cx, 4),
                 Scale(height, units.cy, 8));
}
