// Icon handles as Qt icons.
#pragma once

#include "window_types.h"

#include <QIcon>

struct IconResource {
    QIcon icon;
};

inline QIcon ToQIcon(HICON icon) {
    return icon != nullptr ? icon->icon : QIcon();
}
