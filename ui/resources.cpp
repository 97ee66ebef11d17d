#include "ui/resources.h"

#include "ui/icons.h"

#include <map>

BOOL LoadString(std::wstring& text, UINT id) {
    const wchar_t* found = FindStringResource(id);
    text = found != nullptr ? found : L"";
    return found != nullptr;
}

HICON AfxLoadIcon(UINT id) {
    static std::map<UINT, IconResource> loaded; // dialog thread only
    if (auto it = loaded.find(id); it != loaded.end())
        return &it->second;
    const char* path = FindIconResource(id);
    if (path == nullptr)
        return nullptr;
    QIcon icon(QString::fromUtf8(path));
    if (icon.isNull())
        return nullptr;
    return &loaded.emplace(id, IconResource{icon}).first->second;
}
