// Debian's chronyd, unpacked into the build tree, serving NTP on one loopback address,
// port 123: an IPv4 one (127.x.y.z) or IPv6's ::1, the family read from the address's text.
// It never controls the clock (-x). With a shift it runs under libfaketime, so its clock, and
// every time it serves, is ahead of the machine's by that many seconds. Given a certificate
// and its key, it also serves NTS key exchanges on TCP port 4460 of that address. It takes
// commands on a socket in its folder (chrony-ADDRESS in the tests' build folder; chronyd takes
// the colons of chrony-::1) that only root can reach.
#pragma once

#include <string>
#include <sys/types.h>

struct NtsCertificate {
    std::string certificate; // PEM files
    std::string key;
};

class ChronyServer {
public:
    explicit ChronyServer(const std::string& address, const std::string& shift = "",
                          const NtsCertificate& nts = {});
    ~ChronyServer();
    ChronyServer(const ChronyServer&) = delete;
    ChronyServer& operator=(const ChronyServer&) = delete;

    // TRUE once it has answered an SNTP request, and taken a TCP connection on port 4460 if
    // it serves NTS.
    bool Ready() const { return m_ready; }
    std::string Log() const;

    // chronyd's own counts since it started (chronyc serverstats): the NTS key exchanges it
    // took (each TCP connection on port 4460) and the NTP requests it answered authenticated;
    // -1 each where chronyc could not tell.
    struct Counts {
        long keyExchanges = -1;
        long authenticated = -1;
    };
    Counts ServerCounts() const;

private:
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_directory;
};
