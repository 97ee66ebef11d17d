// The judgement of a key-exchange server's certificate: its chain against the system's trusted
// roots (and a file of roots of the caller's), its purpose, and the host it must be for, as
// valid at a given instant. The handshake asks at the clock's time; a key exchange that failed
// on the dates alone can ask again at the server's authenticated time.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class ParsedChain; // tls/parsed_chain.h

struct ServerCertificate {
    std::vector<std::vector<std::uint8_t>> chain; // DER: the server's own first, then the rest sent
    std::string host;                             // the name or dotted IPv4 address asked for
    bool isAddress = false;
    std::string extraTrustFile; // PEM roots trusted besides the system's, if not empty
    // The same chain as the handshake parsed it, where a handshake met it: a judgement that can
    // use it parses nothing.
    std::shared_ptr<const ParsedChain> parsed{};
};

// 0 when the certificate is valid at `at` (seconds since 1970, UTC). err::certExpired only when
// nothing but the dates is wrong: the chain reaches a trusted root, and the purpose and host
// match. Otherwise err::certNameMismatch for another host, or err::certUntrustedRoot.
sys::Error JudgeServerCertificate(const ServerCertificate& certificate, std::time_t at);
