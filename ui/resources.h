// The program's resources, looked up by id: the dialog layer asks, the program's res/ answers.
#pragma once

#include "ui/dialog_template.h"
#include "window_types.h"

#include <string>

const DialogTemplate* FindDialogTemplate(int id);
const wchar_t* FindStringResource(UINT id);
// An icon's pixels: 8-bit R, G, B and A, rows top to bottom, uncompressed in the embedded Qt
// resources, so that showing it takes no image decoder.
struct IconPixels {
    const char* path;
    int width;
    int height;
};
const IconPixels* FindIconResource(UINT id);

// The string resource id into text; FALSE, text emptied, when there is none.
BOOL LoadString(std::wstring& text, UINT id);
// The icon resource id; nullptr when there is none. Icons live as long as the program.
HICON AfxLoadIcon(UINT id);
