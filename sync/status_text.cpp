#include "sync/status_text.h"

#include <cwchar>

namespace {

std::wstring TwoDigits(int value) {
    wchar_t text[16];
    std::swprintf(text, 16, value < 10 ? L"0%d" : L"%d", value);
    return text;
}

} // namespace

std::wstring RetrieveFailureText(sys::Error error) {
    wchar_t text[128];
    std::swprintf(text, 128, L"Failed to retreive time from NTP server, GetLastError returned %d\n",
                  static_cast<int>(error));
    return text;
}

std::wstring SetFailureText() {
    return L"Failed to set the local time, please try to run the program with Administrator "
           L"privileges.\n";
}

std::wstring SuccessText(const std::tm& local) {
    const std::wstring time =
        TwoDigits(local.tm_hour) + L":" + TwoDigits(local.tm_min) + L":" + TwoDigits(local.tm_sec);
    wchar_t text[128];
    std::swprintf(text, 128, L"Time was successfully synchronised at  %d. %d. %d %ls\n",
                  local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, time.c_str());
    return text;
}

bool IsSuccessText(const std::wstring& text) {
    return text.starts_with(L"Time was successfully synchronised at  ");
}
