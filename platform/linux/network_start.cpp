#include "platform/system.h"

#include <csignal>

namespace sys {

// Linux's sockets need no library started. A write to a connection the peer has closed raises
// SIGPIPE, which would end the process: OpenSSL writes without MSG_NOSIGNAL, so a key-exchange
// server that closes after its handshake flight would end the program before the exchange can
// fail with its number. Ignored, the write fails with EPIPE instead, for the whole process.
NetworkStart StartNetwork() {
    std::signal(SIGPIPE, SIG_IGN);
    return NetworkStart::started;
}

} // namespace sys
