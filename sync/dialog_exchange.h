// The dialog's synchronisations with their exchange run apart from the right to set the clock
// (sync/exchange_apart.h): plain SNTP, or authenticated by NTS with the cookies that a run keeps
// for the next ones of its server. The cookies and their keys stay where the exchanges run: the
// process that sets the clock never holds them.
#pragma once

#include "sntp/packet.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One run: the exchange apart, then the clock set from its offset, and the status line.
// keepCookies: the cookies the last authenticated run kept may serve this one, where it is of
// the same server with the box ticked; otherwise they go before it starts. kiss, if given,
// receives the kiss code of a refusal for a server's Kiss-o'-Death.
std::wstring SynchroniseFromDialog(const std::wstring& server, bool nts, bool keepCookies,
                                   KissCode* kiss = nullptr);

// What the dialog's runs heed of a server's Kiss-o'-Death (RFC 5905 7.4), for the server name
// of its last run (as typed, blanks removed), in the process that runs the dialog: after DENY or
// RSTR no run of that name sends again, after RATE the next one does not. A run of another name
// forgets it. A run that does not send is refused as the kiss was, with the same status line.
class KissMemory {
public:
    // The status line of a run of server that does not send, or nothing where it may; each
    // refusal after RATE uses that kiss up.
    std::optional<std::wstring> Refusal(const std::wstring& server);
    // What the run of server that was sent heard.
    void Heard(const std::wstring& server, KissCode kiss);

private:
    std::wstring m_server;
    KissCode m_kiss = KissCode::none;
};

// The exchange's side of one run (sys::ApartCall), for whichever process serves it; a request
// that is not the dialog's is answered err::invalidParameter.
void ServeDialogExchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer);
