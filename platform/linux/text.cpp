#include "platform.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <string>

namespace {

bool LocaleIsUtf8() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// What Windows refuses for the thread's code page: 0 if the call may go on.
DWORD RefusedFor(bool utf8, DWORD flags, BOOL* usedDefaultChar) {
    if (!utf8)
        return (flags & ~WC_NO_BEST_FIT_CHARS) != 0 ? ERROR_INVALID_PARAMETER : 0;
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0)
        return ERROR_INVALID_FLAGS;
    return usedDefaultChar != nullptr ? ERROR_INVALID_PARAMETER : 0;
}

} // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR out,
                        int outSize, LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (codePage != CP_THREAD_ACP || wide == nullptr || wideLength == 0 || wideLength < -1 ||
        outSize < 0 || (outSize > 0 && out == nullptr) || defaultChar != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool utf8 = LocaleIsUtf8();
    if (const DWORD refused = RefusedFor(utf8, flags, usedDefaultChar); refused != 0) {
        SetLastError(refused);
        return 0;
    }
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = FALSE; // a character the encoding cannot hold fails instead
    // -1: the text runs to its terminating null, which is converted too.
    std::size_t length = wideLength == -1 ? std::wcslen(wide) + 1 : std::size_t(wideLength);

    std::string converted;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (std::size_t i = 0; i < length; ++i) {
        std::size_t n = std::wcrtomb(bytes, wide[i], &state);
        if (n == static_cast<std::size_t>(-1) && utf8 && !(flags & WC_ERR_INVALID_CHARS)) {
            converted.append("\xef\xbf\xbd"); // U+FFFD, the replacement character
            state = {};
            continue;
        }
        if (n == static_cast<std::size_t>(-1)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        converted.append(bytes, n);
    }
    if (outSize == 0)
        return static_cast<int>(converted.size());
    if (converted.size() > std::size_t(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    converted.copy(out, converted.size());
    return static_cast<int>(converted.size());
}
