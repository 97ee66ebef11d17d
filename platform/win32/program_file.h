// The path of the running program's own file, for what lies beside it and for its name.
#pragma once

#include "platform/result.h"

#include <string>

namespace sys {

// The whole path, however long; the number of the call that failed otherwise.
Result ProgramFile(std::wstring& path);

} // namespace sys
