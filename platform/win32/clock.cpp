#include "platform/system_calls.h"

namespace sys {

void GetSystemTime(SYSTEMTIME* time) {
    ::GetSystemTime(time);
}

BOOL SetSystemTime(const SYSTEMTIME* time) {
    return ::SetSystemTime(time);
}

} // namespace sys
