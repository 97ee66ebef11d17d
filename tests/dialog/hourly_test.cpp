// "Synchronise time every hour": the timer's life and what each tick does.
#include "dialog_fixture.h"
#include "res/messages.h"
#include "scripted_server.h"
#include "sync/status_text.h"

#include <QTest>
#include <QTimer>

namespace {

QTimer* HourlyTimer(const TestDlg& dlg) {
    return dlg.Window()->findChild<QTimer*>(QStringLiteral("timer %1").arg(IDT_HOURLY_SYNC));
}

TEST_F(DialogTest, TickingSynchronisesAtOnceThenEveryHourUntilUnticked) {
    ScriptedServer server("127.0.5.10", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer("127.0.5.10");

    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    QTimer* timer = HourlyTimer(dlg);
    ASSERT_NE(nullptr, timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(3600000, timer->interval());
    EXPECT_EQ(Qt::PreciseTimer, timer->timerType());
    EXPECT_TRUE(dlg.Synchronising());
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(1u, server.Requests().size());

    // An hour later.
    dlg.OnTimer(IDT_HOURLY_SYNC);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 2u; }));

    // Unticking during that run stops the timer, not the run.
    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    EXPECT_EQ(nullptr, HourlyTimer(dlg));
    EXPECT_TRUE(dlg.Synchronising());
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(dlg.Status()->text().toStdWString()));
    EXPECT_FALSE(dlg.Hourly()->isChecked());
}

TEST_F(DialogTest, TickingAgainStartsANewHour) {
    ScriptedServer server("127.0.5.11", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer("127.0.5.11");
    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    server.ReleaseReplies();
    WaitUntilIdle();
    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    // Ticked while idle: the box starts a run of its own and a whole hour from now.
    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    ASSERT_NE(nullptr, HourlyTimer(dlg));
    EXPECT_GT(HourlyTimer(dlg)->remainingTime(), 3600000 - 1000);
    EXPECT_TRUE(dlg.Synchronising());
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(2u, server.Requests().size());
}

TEST_F(DialogTest, EachTickWithAnEmptyFieldShowsTheMessageAgain) {
    TypeServer("");
    int shown = 0;
    for (int tick = 0; tick < 2; ++tick) {
        MessageBoxSeen seen;
        AnswerNextMessageBox(seen);
        if (tick == 0)
            QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
        else
            dlg.OnTimer(IDT_HOURLY_SYNC);
        WaitUntilIdle();
        shown += seen.text == QString::fromWCharArray(emptyServerMessage);
    }
    EXPECT_EQ(2, shown);
    EXPECT_TRUE(dlg.Hourly()->isChecked());
}

} // namespace
