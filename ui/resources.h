// The program's resources, looked up by id: the dialog layer asks, the program's res/ answers.
#pragma once

#include "ui/dialog_template.h"
#include "ui/window_types.h"

#include <string>

const DialogTemplate* FindDialogTemplate(int id);
const wchar_t* FindStringResource(UINT id);
// A path in the embedded Qt resources.
const char* FindIconResource(UINT id);

// The string resource id into text; FALSE, text emptied, when there is none.
BOOL LoadString(std::wstring& text, UINT id);
// The icon resource id; nullptr when there is none. Icons live as long as the program.
HICON AfxLoadIcon(UINT id);
