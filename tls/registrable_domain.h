// Who runs a server, as far as its name tells: the name's registrable domain, the one just below
// a public suffix (ptb.de of ptbtime1.ptb.de, netnod.se of sth1.nts.netnod.se), by the Public
// Suffix List as this system has it.
#pragma once

#include <string>

// The registrable domain of a host name in lower case; empty where the list cannot tell (the
// name is itself a public suffix, or no list is at hand).
std::string RegistrableDomain(const std::string& name);
