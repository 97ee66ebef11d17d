// The three texts a synchronisation ends with.
#pragma once

#include "platform/result.h"

#include <ctime>
#include <string>

std::wstring RetrieveFailureText(sys::Error error);
std::wstring SetFailureText();
// From a local broken-down time: day and month unpadded, the time of day padded to two digits.
std::wstring SuccessText(const std::tm& local);

// True for a text made by SuccessText.
bool IsSuccessText(const std::wstring& text);
