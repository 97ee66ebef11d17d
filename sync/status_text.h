// The three texts a synchronisation ends with.
#pragma once

#include "platform.h"

#include <ctime>
#include <string>

std::wstring RetrieveFailureText(DWORD lastError);
std::wstring SetFailureText();
// From a local broken-down time: day and month unpadded, the time of day padded to two digits.
std::wstring SuccessText(const std::tm& local);

// TRUE for a text made by SuccessText.
bool IsSuccessText(const std::wstring& text);
