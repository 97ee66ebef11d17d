// A menu as a list of items, shown as a pop-up on demand.
#pragma once

#include "window_types.h"

#include <string>
#include <vector>

class QWidget;
class QPoint;

class CMenu {
public:
    // MF_STRING with a command id and text, or MF_SEPARATOR.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const std::wstring& text = {});

    // Shows the menu at a screen position; the chosen command id, or 0 when none was chosen.
    UINT_PTR TrackPopupMenu(const QPoint& position, QWidget* owner) const;

    struct Item {
        UINT flags;
        UINT_PTR id;
        std::wstring text;
    };
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
