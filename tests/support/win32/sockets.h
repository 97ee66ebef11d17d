// The system's socket declarations, for the tests' own servers and clients.
#pragma once

#include "windows_api.h"
