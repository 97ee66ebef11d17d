#include "ui/visual_manager.h"

#include <QApplication>
#include <QStyle>

// Qt picks the desktop's style and palette through its platform theme, and loads the style
// the first time it is asked for it; asking here, before the first window, settles it for all.
void CMFCVisualManagerWindows::Apply() {
    QApplication::style();
}
