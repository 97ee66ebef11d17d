// "Synchronise time every hour": the timer's life and what each tick does.
#include "dialog_fixture.h"
#include "res/messages.h"
#include "sync/status_text.h"

namespace {

// Whether the dialog's hourly timer runs. The system cannot be asked, so the timer is stopped to
// find out and, if it ran, started again with the hour the dialog gives it.
bool HourlyTimerRuns(const TestDlg& dlg) {
    if (!KillTimer(dlg.Window(), IDT_HOURLY_SYNC))
        return false;
    SetTimer(dlg.Window(), IDT_HOURLY_SYNC, 3600000, nullptr);
    return true;
}

// The timer's message when the hour is up, as the message loop hands it to the dialog.
void HourlyTick(const TestDlg& dlg) {
    SendMessageW(dlg.Window(), WM_TIMER, IDT_HOURLY_SYNC, 0);
}

bool Checked(HWND box) {
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST_F(DialogTest, TickingSynchronisesAtOnceThenEveryHourUntilUnticked) {
    ScriptedServer server("127.0.2.46", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(L"127.0.2.46");
    EXPECT_FALSE(HourlyTimerRuns(dlg));

    Click(IDC_HOURLY);
    EXPECT_TRUE(Checked(dlg.Hourly()));
    EXPECT_TRUE(dlg.Synchronising());
    EXPECT_TRUE(HourlyTimerRuns(dlg));
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(1u, server.Requests().size());

    // An hour later.
    HourlyTick(dlg);
    EXPECT_TRUE(dlg.Synchronising());
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 2u; }));

    // Unticking during that run stops the timer, not the run.
    Click(IDC_HOURLY);
    EXPECT_FALSE(HourlyTimerRuns(dlg));
    EXPECT_TRUE(dlg.Synchronising());
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(2u, server.Requests().size());
    EXPECT_TRUE(IsSuccessText(TextOf(dlg.Status()))) << TextOf(dlg.Status());
    EXPECT_FALSE(Checked(dlg.Hourly()));
    EXPECT_EQ(2u, Fake().clockSets.size());
}

TEST_F(DialogTest, ATickDuringARunStartsNothingAndTickingWhileBusyStillStartsTheTimer) {
    ScriptedServer server("127.0.2.47", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(L"127.0.2.47");
    Click(IDOK);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    const CWinThread* worker = dlg.Worker();
    Click(IDC_HOURLY);
    HourlyTick(dlg);
    EXPECT_EQ(worker, dlg.Worker());
    EXPECT_TRUE(HourlyTimerRuns(dlg));
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(1u, server.Requests().size()) << "a tick while busy is not made up later";
    dlg.KillTimer(IDT_HOURLY_SYNC);
}

TEST_F(DialogTest, EachTickWithAnEmptyFieldShowsTheMessageAgain) {
    TypeServer(L"");
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick == 0 ? "ticking the box" : "an hour later");
        MessageBoxSeen seen;
        AnswerNextMessageBox(seen);
        if (tick == 0)
            Click(IDC_HOURLY);
        else
            HourlyTick(dlg);
        WaitUntilIdle();
        EXPECT_EQ(emptyServerMessage, seen.text);
        EXPECT_EQ(dlg.Window(), seen.owner);
    }
    EXPECT_TRUE(Checked(dlg.Hourly()));
    EXPECT_TRUE(HourlyTimerRuns(dlg));
    dlg.KillTimer(IDT_HOURLY_SYNC);
}

// DENY: the next hour says the refusal without sending; another name is asked.
TEST_F(DialogTest, AfterDenyTheNextHourSendsNothingAndAnotherNameIsAsked) {
    const std::wstring refused = RetrieveFailureText(13);
    ScriptedServer deny("127.0.2.37",
                        [](const Datagram& request) { return KissReply(request, "DENY"); });
    TypeServer(L"127.0.2.37");
    Click(IDC_HOURLY);
    WaitUntilIdle();
    EXPECT_EQ(refused, TextOf(dlg.Status()));
    SetWindowTextW(dlg.Status(), L"");
    HourlyTick(dlg);
    WaitUntilIdle();
    EXPECT_EQ(refused, TextOf(dlg.Status()));
    EXPECT_EQ(1u, deny.Requests().size());

    ScriptedServer other("127.0.2.38", Answer);
    TypeServer(L"127.0.2.38");
    HourlyTick(dlg);
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(TextOf(dlg.Status()))) << TextOf(dlg.Status());
    EXPECT_EQ(1u, other.Requests().size());
    dlg.KillTimer(IDT_HOURLY_SYNC);
}

} // namespace
