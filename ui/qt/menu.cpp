#include "menu.h"

#include <QAction>
#include <QMenu>

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::wstring& text) {
    if ((flags & ~MF_SEPARATOR) != MF_STRING)
        return FALSE;
    m_items.push_back({flags, id, text});
    return TRUE;
}

UINT_PTR CMenu::TrackPopupMenu(const QPoint& position, QWidget* owner) const {
    QMenu menu(owner);
    for (const Item& item : m_items) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdWString(item.text));
        action->setData(QVariant::fromValue<qulonglong>(item.id));
    }
    const QAction* chosen = menu.exec(position);
    return chosen != nullptr ? UINT_PTR(chosen->data().toULongLong()) : 0;
}
