// Message boxes, captioned with the program's name and owned by its active dialog.
#pragma once

#include "window_types.h"

#include <string>

// The application's title: unless it was given one, the executable's file name without its
// extension.
std::wstring AfxGetAppName();

// Dialog thread only. MB_ICONERROR, MB_ICONEXCLAMATION, MB_ICONQUESTION or
// MB_ICONINFORMATION with an OK button; returns IDOK once dismissed.
int AfxMessageBox(const std::wstring& text, UINT type = MB_OK);
