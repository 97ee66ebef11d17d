// The widgets of a dialog template, laid out at the template's places.
#pragma once

#include "ui/dialog_template.h"

#include <functional>
#include <map>

class QDialog;
class QWidget;

// Sets the window's caption, flags, font and size from the template and adds its controls in
// tab order; clicked(id) is called when a button or check box is clicked. Returns the
// controls that have an id.
std::map<int, QWidget*> BuildDialog(const DialogTemplate& dialog, QDialog* window,
                                    const std::function<void(int)>& clicked);
