// An NTS key exchange over TLS 1.3 (RFC 8915, section 4), and the two keys it yields.
#pragma once

#include "sntp/nts_ke.h"
#include "tls/certificate_judge.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Wiped (OPENSSL_cleanse) when they go, every copy.
struct NtsKeys {
    std::array<std::uint8_t, 32> c2s{}; // seals the requests
    std::array<std::uint8_t, 32> s2c{}; // opens the replies
    ~NtsKeys();
};

struct NtsKeServer {
    std::wstring host; // a name, or an IPv4 or IPv6 address (bare or in brackets)
    std::uint16_t port = ntsKePort;
    std::string extraTrustFile; // PEM certificates trusted besides the system's, if not empty
    // For a far-off clock's check (PrepareNtsQueries): a certificate wrong in its dates alone
    // passes, and each query carries the judgement of it at another time.
    bool leaveDatesOpen = false;
    // Where host was found, in the order to try; empty: look it up.
    std::vector<sys::IpAddress> addresses{};
};

// The certificate as a key exchange with its dates left open met it, for a judgement at another
// time: the chain whether or not its dates were right, and whether they were wrong at the
// clock's time.
struct OpenDates {
    ServerCertificate certificate;
    bool wrongAtClock = false;
};

// Connects to the server (its addresses, else the host looked up: the first the system can
// route to, which reached receives), offers ALPN "ntske/1", judges its certificate at the
// clock's time (JudgeServerCertificate: the system's trust store and the extra file, the
// purpose, the host name, or the address where an address was given), sends the
// request records and reads the answer to its End of Message, then exports the keys. The whole
// takes at most timeoutMs, the lookup included. subject: the certificate's subject, one line.
// With datesLeftOpen, a certificate wrong in its dates alone passes too, and the chain is left
// there, right in its dates or not, for a judgement at another time; without, it fails with
// err::certExpired. Else it fails with the resolver's error (err::tryAgain when it did not
// answer in time), err::connectionRefused, err::timedOut, err::certUntrustedRoot,
// err::certNameMismatch, err::certExpired, or err::invalidData for a TLS failure or an answer
// that is refused.
sys::Result NtsKeyExchange(const NtsKeServer& server, std::uint32_t timeoutMs,
                           NtsKeAgreement& agreement, NtsKeys& keys, std::string& subject,
                           OpenDates* datesLeftOpen = nullptr, sys::IpAddress* reached = nullptr);
