#include "platform/system.h"

namespace sys {

// Linux's sockets need no library started.
NetworkStart StartNetwork() {
    return NetworkStart::started;
}

} // namespace sys
