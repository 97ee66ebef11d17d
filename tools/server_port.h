// SERVER[:PORT] as chronex-sync takes it: a port is the NTS key exchange's, and so is given
// with --nts only. An IPv6 address stands bare, or in brackets where a port may follow.
#pragma once

#include <cstdint>
#include <string>

enum class ServerPort {
    None,         // the server alone: a name, an IPv4 address, an IPv6 address bare or bracketed
    Given,        // HOST:PORT or [IPv6]:PORT, the port a number from 1 to 65535
    NotANumber,   // anything else after the port's colon, or 0, or above 65535
    NoHost,       // nothing before the colon
    NotAnAddress, // brackets, or a second colon, around what is no IPv6 address
    ZoneIndex,    // an IPv6 address with a zone index (%), which names no server elsewhere
};

// Splits server into its host and port; host is set for None (brackets taken off) and Given,
// port for Given alone.
ServerPort SplitServerPort(const std::wstring& server, std::wstring& host, std::uint16_t& port);
