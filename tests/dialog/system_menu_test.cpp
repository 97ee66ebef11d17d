// The dialog's system menu, opened as its context menu, and the About box.
#include "dialog_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Watches from a timer for the next pop-up menu and the next modal dialog, since both run
// event loops of their own.
void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [watch, find, act] {
        QWidget* widget = find();
        if (widget == nullptr || !widget->isVisible())
            return;
        watch->stop();
        watch->deleteLater();
        act(widget);
    });
    watch->start(10);
}

QMenu* ActiveMenu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QWidget* ActiveModal() {
    return QApplication::activeModalWidget();
}

QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    return texts;
}

// Opens the system menu and chooses the item with this text (or none, when empty).
QStringList ChooseFromSystemMenu(TestDlg& dlg, const QString& item,
                                 const std::function<void(TestDlg&)>& open) {
    QStringList shown;
    WhenShown(ActiveMenu, [&shown, item](QWidget* widget) {
        auto* menu = static_cast<QMenu*>(widget);
        shown = Texts(menu);
        for (QAction* action : menu->actions())
            if (!item.isEmpty() && action->text() == item) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    open(dlg);
    return shown;
}

void RightClickBackground(TestDlg& dlg) {
    const QPoint inside(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, dlg.Window()->mapToGlobal(inside));
    QApplication::sendEvent(dlg.Window(), &event);
}

void PressMenuKeyOnAButton(TestDlg& dlg) {
    QWidget* button = dlg.Button(IDOK);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                            button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &event);
}

void PressShiftF10(TestDlg& dlg) {
    QTest::keyClick(dlg.Button(IDOK), Qt::Key_F10, Qt::ShiftModifier);
}

TEST_F(DialogTest, TheSystemMenuOpensFromMouseMenuKeyAndShiftF10) {
    const QStringList expected{"Mi&nimise", "&Close", "-", "&About Chronex..."};
    for (const auto& open : {RightClickBackground, PressMenuKeyOnAButton, PressShiftF10})
        EXPECT_EQ(expected, ChooseFromSystemMenu(dlg, "", open));
    EXPECT_TRUE(dlg.Window()->isVisible());
}

TEST_F(DialogTest, AboutOpensTheAboutBoxWhichOkAndEscClose) {
    for (const auto key : {Qt::Key_Return, Qt::Key_Escape}) {
        QStringList texts;
        bool iconShown = false;
        QString title;
        WhenShown(ActiveModal, [&](QWidget* about) {
            title = about->windowTitle();
            for (const QLabel* label : about->findChildren<QLabel*>()) {
                if (!label->text().isEmpty())
                    texts << label->text();
                // Each text is one line high: what does not fit in its width is not seen.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
                iconShown = iconShown || !label->pixmap().isNull();
            }
            for (const QPushButton* button : about->findChildren<QPushButton*>())
                texts << button->text();
            QTest::keyClick(KeyboardFocus(about), key);
        });
        ChooseFromSystemMenu(dlg, "&About Chronex...", PressShiftF10);
        EXPECT_EQ("About Chronex", title);
        EXPECT_EQ(
            QStringList({"Chronex, Version 1.08", "\u00a9 2026 The Chronex developers", "OK"}),
            texts);
        EXPECT_TRUE(iconShown);
        EXPECT_EQ(nullptr, QApplication::activeModalWidget());
        EXPECT_TRUE(dlg.Window()->isVisible());
    }
}

TEST_F(DialogTest, MinimiseAndCloseFromTheSystemMenu) {
    ChooseFromSystemMenu(dlg, "Mi&nimise", RightClickBackground);
    ASSERT_TRUE(Eventually([&] { return dlg.Window()->isMinimized(); }));
    dlg.Window()->showNormal();
    ChooseFromSystemMenu(dlg, "&Close", RightClickBackground);
    EXPECT_TRUE(Eventually([&] { return !dlg.Window()->isVisible(); }));
}

} // namespace
