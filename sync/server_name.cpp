#include "sync/server_name.h"

#include <cwctype>

void TrimServerName(std::wstring& name) {
    auto isSpace = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
    std::size_t end = name.size();
    while (end > 0 && isSpace(name[end - 1]))
        --end;
    name.erase(end);
    std::size_t begin = 0;
    while (begin < name.size() && isSpace(name[begin]))
        ++begin;
    name.erase(0, begin);
    DropRootDot(name);
}

void DropRootDot(std::wstring& host) {
    if (!host.empty() && host.back() == L'.')
        host.pop_back();
}
