#include "platform.h"

#include <climits>
#include <cwchar>
#include <string>

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR out,
                        int outSize, LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (codePage != CP_THREAD_ACP || (flags & ~WC_NO_BEST_FIT_CHARS) != 0 || wide == nullptr ||
        wideLength == 0 || wideLength < -1 || outSize < 0 || (outSize > 0 && out == nullptr) ||
        defaultChar != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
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
