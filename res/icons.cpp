// The icons, as paths in the program's embedded resources (res/chronex.qrc).
#include "res/resource.h"
#include "ui/resources.h"

const char* FindIconResource(UINT id) {
    switch (id) {
    case IDR_MAINFRAME: return ":/res/chronex.png";
    }
    return nullptr;
}
