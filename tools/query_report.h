// What chronex-sync --query prints.
#pragma once

#include "sntp/client.h"

#include <optional>
#include <string>

// The server's answer, one field a line; offset and delay in seconds, six decimals.
std::string QueryReport(const std::string& server, const SNTPResponse& response);
// The same answer as one JSON object on one line, for scripts: the server as named, the address
// asked (null where it is not known), stratum, leap, offset, delay and the server's transmit
// time in ISO 8601 UTC to the microsecond.
std::string QueryJson(const std::wstring& server, const std::optional<std::string>& address,
                      const SNTPResponse& response);
// The address a dotted IPv4 name stands for, in dotted-quad form, as the query reads the name
// without any lookup; nothing for a name that must be looked up.
std::optional<std::string> LiteralAddress(const std::string& name);
// One sentence naming the server and the error number, with its meaning where known.
std::string QueryFailure(const std::string& server, DWORD error);
