// What chronex-sync --query prints.
#pragma once

#include "sntp/client.h"

#include <string>

// The server's answer, one field a line; offset and delay in seconds, six decimals.
std::string QueryReport(const std::string& server, const SNTPResponse& response);
// One sentence naming the server and the error number, with its meaning where known.
std::string QueryFailure(const std::string& server, DWORD error);
