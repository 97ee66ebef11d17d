#include "platform/system_calls.h"

namespace sys {

void GetSystemTimePreciseAsFileTime(FILETIME* time) {
    ::GetSystemTimePreciseAsFileTime(time);
}

BOOL SetSystemTime(const SYSTEMTIME* time) {
    return ::SetSystemTime(time);
}

} // namespace sys
