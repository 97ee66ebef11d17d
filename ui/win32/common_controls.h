// The control classes a dialog may use: the system's common controls, registered with
// InitCommonControlsEx.
#pragma once

#include "window_types.h"
