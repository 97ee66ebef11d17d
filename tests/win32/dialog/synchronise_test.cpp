// Synchronising from the dialog: the button and the key that start it, the outcome in the status
// line, the empty name, and the rule that only one synchronisation runs at a time.
#include "dialog_fixture.h"
#include "res/messages.h"
#include "sync/status_text.h"

namespace {

TEST_F(DialogTest, ClickAndEnterSynchroniseAgainstChrony) {
    const std::wstring chrony = ChronyAddress();
    ASSERT_FALSE(chrony.empty()) << "no chronyd beside the test (tests/wine/with-chronyd)";
    TypeServer(chrony);

    const std::wstring status = Synchronise();
    EXPECT_TRUE(IsSuccessText(status)) << status;

    SetWindowTextW(dlg.Status(), L"earlier outcome");
    PressKey(dlg.ServerEdit(), VK_RETURN);
    ASSERT_NE(nullptr, dlg.Worker()) << "Enter started nothing";
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(TextOf(dlg.Status()))) << TextOf(dlg.Status());
    EXPECT_TRUE(IsWindowVisible(dlg.Window())) << "Enter must not close the dialog";
    EXPECT_EQ(2u, Fake().clockSets.size());
    EXPECT_EQ(20, SendMessageW(dlg.Server(), CB_GETCOUNT, 0, 0))
        << "Enter must not add the name to the list";
}

TEST_F(DialogTest, FailuresEndInTheStatusLineAndLeaveTheClockAlone) {
    const struct {
        const char* name;
        std::wstring host;
        ScriptedServer::Script script;
        bool clockRefused;
        std::wstring status;
    } cases[] = {
        {"refused reply", L"127.0.2.42", [](const Datagram&) { return Datagram(48, 0xFF); }, false,
         RetrieveFailureText(13)},
        {"silent server", L"127.0.2.42", [](const Datagram&) { return std::optional<Datagram>(); },
         false, RetrieveFailureText(10060)},
        // Refused by the resolver itself, before any query leaves the machine.
        {"name that does not resolve", L"a..b", Answer, false, RetrieveFailureText(11001)},
        {"no right to set the clock", L"127.0.2.42", Answer, true, SetFailureText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        Fake().rightHeld = !c.clockRefused;
        ScriptedServer server("127.0.2.42", c.script);
        TypeServer(c.host);
        EXPECT_EQ(c.status, Synchronise());
        EXPECT_TRUE(Fake().clockSets.empty());
    }
}

TEST_F(DialogTest, BlanksAroundTheNameAreTrimmedAndWrittenBack) {
    ScriptedServer server("127.0.2.43", Answer);
    TypeServer(L"  127.0.2.43 \t");
    const std::wstring status = Synchronise();
    EXPECT_TRUE(IsSuccessText(status)) << status;
    EXPECT_EQ(L"127.0.2.43", TextOf(dlg.Server()));
    EXPECT_EQ(1u, server.Requests().size());
}

TEST_F(DialogTest, ABlankNameIsRefusedAndNothingStartsWhileTheMessageIsOpen) {
    TypeServer(L"   ");
    SetWindowTextW(dlg.Status(), L"earlier outcome");
    MessageBoxSeen seen;
    const CWinThread* worker = nullptr;
    AnswerNextMessageBox(seen, [&] {
        worker = dlg.Worker();
        EXPECT_TRUE(dlg.Synchronising());
        EXPECT_EQ(L"", TextOf(dlg.Status()));
        EXPECT_FALSE(IsWindowEnabled(dlg.Window())) << "the box must keep the dialog from use";
        // A click, an hourly tick and a tick of the box, as their messages arrive.
        SendMessageW(dlg.Window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        SendMessageW(dlg.Window(), WM_TIMER, IDT_HOURLY_SYNC, 0);
        SendMessageW(dlg.Hourly(), BM_CLICK, 0, 0);
        EXPECT_EQ(worker, dlg.Worker()) << "a second worker was started";
    });
    Click(IDOK);
    WaitUntilIdle();
    EXPECT_EQ(emptyServerMessage, seen.text);
    EXPECT_EQ(L"dialog_tests", seen.caption) << "the executable's name, without .exe";
    EXPECT_EQ(dlg.Window(), seen.owner);
    EXPECT_EQ(LoadIconW(nullptr, IDI_ERROR), seen.icon);
    EXPECT_EQ(worker, dlg.Worker());
    EXPECT_EQ(L"", TextOf(dlg.Status()));
    EXPECT_EQ(L"   ", TextOf(dlg.Server())) << "nothing is written back";
    EXPECT_TRUE(IsWindowEnabled(dlg.Window()));
    dlg.KillTimer(IDT_HOURLY_SYNC);
}

TEST_F(DialogTest, ASecondClickDuringASlowReplyStartsNothing) {
    ScriptedServer server("127.0.2.44", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(L"127.0.2.44");
    Click(IDOK);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    const CWinThread* worker = dlg.Worker();
    Click(IDOK);
    PressKey(dlg.ServerEdit(), VK_RETURN);
    EXPECT_EQ(worker, dlg.Worker());
    EXPECT_TRUE(dlg.Synchronising());
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(1u, server.Requests().size());
    EXPECT_TRUE(IsSuccessText(TextOf(dlg.Status()))) << TextOf(dlg.Status());
}

TEST_F(DialogTest, TextTypedDuringARunIsReplacedByTheNameItUsed) {
    ScriptedServer server("127.0.2.45", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(L" 127.0.2.45 ");
    Click(IDOK);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    TypeServer(L"typed meanwhile");
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(L"127.0.2.45", TextOf(dlg.Server()));
}

TEST_F(DialogTest, TheStatusLineShowsTheWholeSetFailureTextOnTwoLines) {
    Fake().rightHeld = false;
    ScriptedServer server("127.0.2.50", Answer);
    TypeServer(L"127.0.2.50");
    EXPECT_EQ(SetFailureText(), Synchronise());

    // The words as the static control wraps them, without the line after the closing line
    // feed.
    std::wstring words = TextOf(dlg.Status());
    words.pop_back();
    RECT area;
    GetClientRect(dlg.Status(), &area);
    RECT wrapped = {0, 0, area.right, 0};
    const HDC dc = GetDC(dlg.Status());
    SelectObject(dc, HFONT(SendMessageW(dlg.Status(), WM_GETFONT, 0, 0)));
    TEXTMETRICW font;
    GetTextMetricsW(dc, &font);
    DrawTextW(dc, words.c_str(), -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    ReleaseDC(dlg.Status(), dc);
    EXPECT_GE(wrapped.bottom, 2 * font.tmHeight) << "the text must wrap";
    EXPECT_GE(area.bottom, wrapped.bottom);
}

} // namespace
