#include "ui/visual_manager.h"

#include "window_types.h"

#include <uxtheme.h>

// The manifest's common controls draw in the system's visual style; this lets them, and the
// window frames, use it.
void CMFCVisualManagerWindows::Apply() {
    SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS);
}
