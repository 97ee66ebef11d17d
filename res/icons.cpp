// The icons, embedded by res/chronex.qrc.
#include "res/resource.h"
#include "ui/resources.h"

namespace {

const IconPixels mainFrame{":/res/chronex.rgba", 256, 256};

} // namespace

const IconPixels* FindIconResource(UINT id) {
    switch (id) {
    case IDR_MAINFRAME: return &mainFrame;
    }
    return nullptr;
}
