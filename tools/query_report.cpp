#include "tools/query_report.h"

#include <cstdio>

namespace {

const char* Meaning(DWORD error) {
    switch (error) {
    case WSAETIMEDOUT: return "no reply within 5 seconds";
    case WSAECONNRESET: return "no SNTP server on that host";
    case WSAHOST_NOT_FOUND: return "host not found";
    case WSATRY_AGAIN: return "name lookup failed for now, try again";
    case WSANO_DATA: return "the host has no IPv4 address";
    case WSAENETUNREACH: return "network unreachable";
    case WSAEHOSTUNREACH: return "host unreachable";
    case replyRefusedError: return "the reply was not a valid answer";
    case ERROR_NO_UNICODE_TRANSLATION: return "the name cannot be written in this locale";
    default: return nullptr;
    }
}

} // namespace

std::string QueryReport(const std::string& server, const SNTPResponse& r) {
    char text[512];
    std::snprintf(text, sizeof text, "server %s\nstratum %d\nleap %d\noffset %+.6f\ndelay %.6f\n",
                  server.c_str(), r.stratum, r.leapIndicator, r.localClockOffset, r.roundTripDelay);
    return text;
}

std::string QueryFailure(const std::string& server, DWORD error) {
    const char* meaning = Meaning(error);
    char text[512];
    std::snprintf(text, sizeof text, "Query of %.200s failed with error %d%s%s%s.\n",
                  server.c_str(), static_cast<int>(error), meaning ? " (" : "",
                  meaning ? meaning : "", meaning ? ")" : "");
    return text;
}
