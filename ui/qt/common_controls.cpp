#include "common_controls.h"

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX) ||
        (picce->dwICC & ~ICC_WIN95_CLASSES) != 0)
        return FALSE;
    return TRUE;
}
