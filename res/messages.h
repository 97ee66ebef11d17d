// Texts shown to the user outside the synchronisation's status line.
#pragma once

inline constexpr const wchar_t* emptyServerMessage = L"Please enter the SNTP server name.";
inline constexpr const wchar_t* serverTooLongMessage = L"Enter no more than 100 characters.";
inline constexpr const wchar_t* socketStartFailedMessage = L"Failed to load winsock stack\n";
inline constexpr const wchar_t* socketVersionMessage =
    L"Winsock stack does not support version which this program requires\n";
