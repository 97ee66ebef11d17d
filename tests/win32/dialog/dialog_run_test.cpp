// The dialog's modal run: how it ends, also in the middle of a synchronisation.
#include "dialog_fixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

std::function<void()>* script = nullptr;

void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::function<void()>* current = script;
    script = nullptr;
    if (current != nullptr)
        (*current)();
}

// Runs the dialog modally; run runs inside the dialog's own message loop, once the window is up.
INT_PTR RunModal(TestDlg& dlg, std::function<void()> run) {
    std::function<void()> once = [&dlg, &run] {
        if (Eventually([&] { return IsWindowVisible(dlg.Window()) != FALSE; }))
            run();
    };
    script = &once;
    SetTimer(nullptr, 0, 10, RunScript);
    return dlg.DoModal();
}

// Presses a key where the keyboard is, in the window of the modal run.
void PressKeyInRun(const TestDlg& dlg, WPARAM key) {
    const HWND focus = GetFocus();
    const HWND target = focus != nullptr && IsChild(dlg.Window(), focus) ? focus : dlg.Window();
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, LPARAM(1 | 3u << 30));
}

TEST(DialogRun, EscExitAndTheCloseButtonEndTheRun) {
    const struct {
        const char* name;
        std::function<void(TestDlg&)> close;
    } cases[] = {
        {"Esc", [](TestDlg& d) { PressKeyInRun(d, VK_ESCAPE); }},
        {"Exit", [](TestDlg& d) { SendMessageW(d.GetDlgItem(IDCANCEL), BM_CLICK, 0, 0); }},
        {"close button", [](TestDlg& d) { SendMessageW(d.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDlg dlg;
        EXPECT_EQ(IDCANCEL, RunModal(dlg, [&] { c.close(dlg); }));
        EXPECT_EQ(nullptr, dlg.Window());
    }
}

TEST(DialogRun, ClosingDuringARunLetsTheQueryEndWithoutTouchingTheDialog) {
    for (const bool destroyAtOnce : {true, false}) {
        SCOPED_TRACE(destroyAtOnce ? "dialog object destroyed during the query"
                                   : "dialog object kept until the query has ended");
        Fake().Reset();
        ScriptedServer server("127.0.2.48", Answer, ScriptedServer::Replies::WhenReleased);
        std::thread opener;
        {
            TestDlg dlg;
            const INT_PTR result = RunModal(dlg, [&] {
                SetWindowTextW(dlg.Server(), L"127.0.2.48");
                SendMessageW(dlg.GetDlgItem(IDOK), BM_CLICK, 0, 0);
                EXPECT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
                PressKeyInRun(dlg, VK_ESCAPE);
            });
            EXPECT_EQ(IDCANCEL, result);
            EXPECT_EQ(nullptr, dlg.Window());
            ASSERT_NE(nullptr, dlg.Worker());
            EXPECT_TRUE(dlg.Synchronising()) << "the run should outlast the dialog's window";
            if (destroyAtOnce) {
                opener = std::thread([&server] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    server.ReleaseReplies();
                });
            } else {
                server.ReleaseReplies();
                // The worker ends by itself, with nothing left to show its outcome in.
                EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(dlg.Worker()->m_hThread, 10000));
                EXPECT_EQ(L"", dlg.m_strStatus) << "the worker wrote to the closed dialog";
            }
        } // the dialog object waits here for its worker's query
        EXPECT_EQ(1u, Fake().clockSets.size());
        EXPECT_EQ(1u, server.Requests().size());
        if (opener.joinable())
            opener.join();
    }
}

// A dialog run twice: work that a worker of the first run hands over once the second run is up
// is refused, as after any close, and never runs in the second run's window.
TEST(DialogRun, AWorkerOfAnEndedRunCannotReachTheNextRun) {
    TestDlg dlg;
    std::promise<void> secondRunUp;
    std::atomic<bool> returned = false;
    BOOL handedOver = TRUE;
    bool ran = false;
    bool released = false;
    std::thread worker;
    EXPECT_EQ(IDCANCEL, RunModal(dlg, [&] {
                  worker = std::thread([&, up = secondRunUp.get_future()] {
                      up.wait();
                      handedOver = dlg.CallOnDialogThread([&] { ran = true; });
                      returned = true;
                  });
                  PressKeyInRun(dlg, VK_ESCAPE);
              }));
    EXPECT_EQ(IDCANCEL, RunModal(dlg, [&] {
                  secondRunUp.set_value();
                  released = true;
                  // The dialog's thread runs any work handed over while the worker waits.
                  EXPECT_TRUE(Eventually([&] { return returned.load(); }));
                  PressKeyInRun(dlg, VK_ESCAPE);
              }));
    if (!released)
        secondRunUp.set_value();
    if (worker.joinable())
        worker.join();
    EXPECT_FALSE(handedOver);
    EXPECT_FALSE(ran) << "work of the first run ran in the second";
}

} // namespace
