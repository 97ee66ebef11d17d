// "Synchronise time every hour": the timer's life and what each tick does.
#include "dialog_fixture.h"
#include "res/messages.h"
#include "scripted_server.h"
#include "sync/status_text.h"

#include <QTest>
#include <QTimer>
#include <atomic>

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

// Fires the hourly timer on a blanked status line, and gives the status the run leaves.
std::wstring NextHour(TestDlg& dlg) {
    dlg.Status()->clear();
    dlg.OnTimer(IDT_HOURLY_SYNC);
    EXPECT_TRUE(Eventually([&] { return !dlg.Synchronising(); }));
    return dlg.Status()->text().toStdWString();
}

// DENY (as RSTR): no hour and no click sends to that name again, each says the refusal; another
// name asks, and so does the first once the name has changed.
TEST_F(DialogTest, AfterDenyTheServerIsAskedNoMoreUntilTheNameChanges) {
    const std::wstring refused = RetrieveFailureText(13);
    ScriptedServer deny("127.0.5.12",
                        [](const Datagram& request) { return KissReply(request, "DENY"); });
    TypeServer("127.0.5.12");
    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    WaitUntilIdle();
    EXPECT_EQ(refused, dlg.Status()->text().toStdWString());
    EXPECT_EQ(refused, NextHour(dlg));
    EXPECT_EQ(refused, NextHour(dlg));
    dlg.Status()->clear();
    EXPECT_EQ(refused, Synchronise());
    EXPECT_EQ(1u, deny.Requests().size());
    EXPECT_EQ(1, Fake().apartRuns);

    ScriptedServer other("127.0.5.13", Answer);
    TypeServer("127.0.5.13");
    EXPECT_TRUE(IsSuccessText(NextHour(dlg)));
    EXPECT_EQ(1u, other.Requests().size());
    TypeServer("127.0.5.12");
    EXPECT_EQ(refused, NextHour(dlg));
    EXPECT_EQ(2u, deny.Requests().size());
}

// RATE: the next hour says the refusal without sending, the one after asks again.
TEST_F(DialogTest, AfterRateTheNextHourIsSkipped) {
    std::atomic<int> seen = 0;
    ScriptedServer server("127.0.5.14", [&](const Datagram& request) {
        return ++seen == 1 ? KissReply(request, "RATE") : *Answer(request);
    });
    TypeServer("127.0.5.14");
    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    WaitUntilIdle();
    EXPECT_EQ(RetrieveFailureText(13), dlg.Status()->text().toStdWString());
    EXPECT_EQ(RetrieveFailureText(13), NextHour(dlg));
    EXPECT_EQ(1u, server.Requests().size());
    EXPECT_TRUE(IsSuccessText(NextHour(dlg)));
    EXPECT_EQ(2u, server.Requests().size());
}

} // namespace
