// The dialog's synchronisations with their exchange run apart from the right to set the clock
// (sync/exchange_apart.h): plain SNTP, or authenticated by NTS with the cookies that a run keeps
// for the next ones of its server. The cookies and their keys stay where the exchanges run: the
// process that sets the clock never holds them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// One run: the exchange apart, then the clock set from its offset, and the status line.
// keepCookies: the cookies the last authenticated run kept may serve this one, where it is of
// the same server with the box ticked; otherwise they go before it starts.
std::wstring SynchroniseFromDialog(const std::wstring& server, bool nts, bool keepCookies);

// The exchange's side of one run (sys::ApartCall), for whichever process serves it; a request
// that is not the dialog's is answered err::invalidParameter.
void ServeDialogExchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer);
