#include "status_line.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

constexpr char statusProperty[] = "chronexStatusLine";

class StatusAccessible : public QAccessibleWidget {
public:
    explicit StatusAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

    // The text itself, so that each change is announced as a change of name, which QLabel
    // sends while it has no fixed accessible name; without the line break that ends the
    // status texts, which a screen reader would otherwise read out.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        QString name = static_cast<const QLabel*>(widget())->text();
        while (name.endsWith(u'\n') || name.endsWith(u'\r'))
            name.chop(1);
        return name;
    }
};

QAccessibleInterface* StatusFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label != nullptr && label->property(statusProperty).toBool())
        return new StatusAccessible(label);
    return nullptr;
}

} // namespace

void PresentAsStatusLine(QLabel* label) {
    static const bool installed = [] {
        QAccessible::installFactory(StatusFactory);
        return true;
    }();
    (void)installed;
    label->setProperty(statusProperty, true);
}
