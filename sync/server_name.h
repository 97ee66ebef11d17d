// The server name as the user gives it: at most 100 characters, white space trimmed.
#pragma once

#include <string>

inline constexpr std::size_t maxServerNameLength = 100;

// Removes the characters for which iswspace is true from both ends, the right end first.
void TrimServerName(std::wstring& name);
