#include "menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::wstring& text) {
    if (m_hMenu == nullptr)
        return FALSE;
    return ::AppendMenuW(m_hMenu, flags, id, (flags & MF_SEPARATOR) ? nullptr : text.c_str());
}
