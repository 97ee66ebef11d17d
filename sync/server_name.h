// The server name as the user gives it: at most 100 characters, white space trimmed, and the
// root's dot dropped.
#pragma once

#include <string>

inline constexpr std::size_t maxServerNameLength = 100;

// Removes the characters for which iswspace is true from both ends, the right end first, then
// one dot that ends what is left (DropRootDot).
void TrimServerName(std::wstring& name);

// Removes one dot that ends the host: "ptbtime1.ptb.de." names the same host as
// "ptbtime1.ptb.de", which is the form that SNI sends and a certificate names.
void DropRootDot(std::wstring& host);
