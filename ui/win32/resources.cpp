#include "ui/resources.h"

// The string table and the icons are the program file's own resources.

BOOL LoadString(std::wstring& text, UINT id) {
    const wchar_t* found = nullptr;
    // A length of 0 asks for a pointer into the resource itself.
    const int length =
        ::LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&found), 0);
    text.assign(found != nullptr ? found : L"", size_t(length > 0 ? length : 0));
    return length > 0;
}

HICON AfxLoadIcon(UINT id) {
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}
