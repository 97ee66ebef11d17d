// A dialog described as data: its window, its font and its controls, with positions and sizes
// in dialog units. The dialog layer builds the widgets from it.
#pragma once

#include "window_types.h"

#include <vector>

enum class ControlKind { PushButton, CheckBox, Static, Icon, ComboBox };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const wchar_t* text;
    int image; // an icon control's icon resource
    int x, y, width, height;
    DWORD style;
    std::vector<const char*> initData; // list entries of a combo box, single-byte strings
};

struct DialogTemplate {
    int id;
    const wchar_t* caption;
    int width, height;
    const wchar_t* fontName;
    int pointSize;
    int weight;
    int charSet;
    DWORD style;
    DWORD exStyle;
    std::vector<ControlTemplate> controls; // in tab order
};
