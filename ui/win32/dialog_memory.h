// A dialog template as the dialog manager reads it from memory (DLGTEMPLATEEX and its items),
// so that the same template data serves every window system.
#pragma once

#include "ui/dialog_template.h"

#include <vector>

// The extended template, WORD-aligned; the combo boxes' list entries are not part of it (the
// dialog adds them when it initialises).
std::vector<WORD> DialogMemory(const DialogTemplate& dialog);
