// What chronex-sync --query prints.
#pragma once

#include "sntp/client.h"

#include <string>

// The server's answer, one field a line; offset and delay in seconds, six decimals.
// keptByService: whether a time service keeps this machine's clock. certificate: for an answer
// authenticated by NTS, the subject of the server's certificate; nullptr otherwise.
std::string QueryReport(const std::string& server, const SNTPResponse& response, bool keptByService,
                        const std::string* certificate = nullptr);
// The same answer as one JSON object on one line, for scripts: the server as named, the address
// asked, stratum, leap, offset, delay and the server's transmit time in ISO 8601 UTC to the
// microsecond.
std::string QueryJson(const std::wstring& server, const SNTPResponse& response, bool keptByService,
                      const std::string* certificate = nullptr);
// One sentence naming the server and the error number, with its meaning where known.
std::string QueryFailure(const std::string& server, DWORD error);
