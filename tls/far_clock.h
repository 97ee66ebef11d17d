// Authenticated time from a clock too far off for the servers' certificates: a dead battery, a
// board without a real-time clock, a virtual machine restored from an old snapshot. The key
// exchange lets a chain that is wrong in its dates alone pass, the authenticated exchange
// completes, and the server's time T stands only if its certificate is valid at T, T is not
// before this build's release, and two witnesses agree with it: other servers of authenticated
// time, each of another name and address and checked the same way at its own time. Otherwise the
// failure is err::certExpired, as a strict check's.
#pragma once

#include "sntp/client.h"
#include "tls/nts_ke_session.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// How many witnesses must agree with the server; of a list, at most how many are asked.
inline constexpr int witnessesNeeded = 2;
inline constexpr std::size_t listedWitnessesAsked = 4;

// The server's time at the exchange in seconds since 1970: the reply's arrival by this clock
// moved by the measured offset, read as the clock would be set (past 2036 too).
std::time_t ServerTime(const SNTPResponse& response);

// Whether two exchanges tell the same time: within 1 s of each other at one instant of this
// clock, widened by half of each one's round-trip delay.
bool TimesAgree(const SNTPResponse& a, const SNTPResponse& b);

// Whether a time authenticated with the certificate's dates left open stands on its own: the
// certificate valid at that time, and the time not before this build's release.
bool ValidAtItsTime(const NtsQuery& query, const SNTPResponse& response);

// Asks one server for authenticated time with the certificate's dates left open: done with the
// query sent (which carries the judgement of the certificate, the NTP server's address and where
// the key exchange went) and the response, or the reason it failed. Called from several threads
// at once, one a witness, each with a query and response of its own.
using AskNts =
    std::function<sys::Result(const NtsKeServer& server, NtsQuery& query, SNTPResponse& response)>;
// The key exchange and one query of the client; each call with a connection, a socket and keys
// of its own, and the client only read, so that witnesses can be asked at once.
sys::Result AskNtsDatesOpen(const NtsKeServer& server, const CSNTPClient& client, NtsQuery& query,
                            SNTPResponse& response);

// The check of a time whose certificate failed at this clock's time on its dates alone: done
// when it stands, with the number of witnesses that agreed; else err::certExpired.
// The witnesses are asked only if the time stands on its own, and then as many at once as are
// still needed (two, then as many as did not count), each on a thread of its own, in the list's
// order until two agree; every ask has ended when it returns. A witness that fails, whose
// certificate is not valid at its own time, whose time is before the release or that tells
// another time does not count; none is ever used on its own. Nor does one whose key exchange or
// NTP server is at an address asked before: the server's (its NTP server, query.address, and its
// key exchange, query.keAddress, where known) or a witness's that counted before it in the list.
// Which count is decided in the list's order once all those asked at once have answered, so
// that the same are asked and the same count as one after another.
sys::Result TimeWitnessed(const NtsQuery& query, const SNTPResponse& response,
                          const std::vector<NtsKeServer>& witnesses, const AskNts& ask,
                          int& agreed);
// The same, each witness asked by the key exchange and one query of the client.
sys::Result TimeWitnessed(const NtsQuery& query, const SNTPResponse& response,
                          const std::vector<NtsKeServer>& witnesses, const CSNTPClient& client,
                          int& agreed);

// The witnesses of a server, as named (HOST[:PORT] already split): those of another name than
// the server's and each other's, with the server's trust file.
std::vector<NtsKeServer> NamedWitnesses(const NtsKeServer& server,
                                        const std::vector<NtsKeServer>& named);
// From a list of host names, each on port 4460: one of each operator (a name's registrable
// domain, as ptb.de of ptbtime1.ptb.de and netnod.se of sth1.nts.netnod.se; an address is its
// own) but the server's, in the list's order, at most four.
std::vector<NtsKeServer> ListedWitnesses(const NtsKeServer& server,
                                         const std::vector<std::wstring>& list);

// The check of one authenticated answer wherever its key exchange left the certificate's
// dates: none beyond the key exchange's where they were right, or are right now at this clock's
// time (which a synchronisation since may have set); else TimeWitnessed.
sys::Result CheckedFromAnyClock(const NtsQuery& query, const SNTPResponse& response,
                                const std::vector<NtsKeServer>& witnesses,
                                const CSNTPClient& client, int& agreed);

// One authenticated exchange from any clock: the key exchange with the dates left open and one
// query, then, where the certificate failed at the clock's time on its dates alone, the check
// above with the witnesses (agreed stays 0 otherwise).
sys::Result QueryNtsFromAnyClock(const NtsKeServer& server, const CSNTPClient& client,
                                 const std::vector<NtsKeServer>& witnesses, SNTPResponse& response,
                                 int& agreed);
