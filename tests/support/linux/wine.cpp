#include "wine.h"

bool RunningUnderWine() {
    return false;
}
