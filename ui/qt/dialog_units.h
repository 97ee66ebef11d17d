// Dialog units: a template's positions and sizes scale with its font, a horizontal unit being
// a quarter of the font's average character width and a vertical one an eighth of its height.
#pragma once

#include "ui/dialog_template.h"

#include <QFont>
#include <QRect>

// The template's font, or a monospaced one of the same size where that face is missing.
QFont DialogFont(const DialogTemplate& dialog);

struct DialogBaseUnits {
    int cx; // average character width in pixels
    int cy; // character height in pixels
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);
