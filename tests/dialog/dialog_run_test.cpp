// The dialog's modal run: how it ends, also in the middle of a synchronisation.
#include "dialog_fixture.h"
#include "scripted_server.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// Runs the dialog modally; script runs inside the run, once the window is up.
INT_PTR RunModal(TestDlg& dlg, std::function<void()> script) {
    QTimer::singleShot(0, [&dlg, script] {
        if (QTest::qWaitForWindowExposed(dlg.Window()))
            script();
    });
    return dlg.DoModal();
}

TEST(DialogRun, EscExitAndTheCloseButtonEndTheRun) {
    const struct {
        const char* name;
        std::function<void(TestDlg&)> close;
    } cases[] = {
        {"Esc", [](TestDlg& d) { QTest::keyClick(KeyboardFocus(d.Window()), Qt::Key_Escape); }},
        {"Exit", [](TestDlg& d) { QTest::mouseClick(d.Button(IDCANCEL), Qt::LeftButton); }},
        {"close button", [](TestDlg& d) { d.Window()->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDlg dlg;
        EXPECT_EQ(IDCANCEL, RunModal(dlg, [&] { c.close(dlg); }));
        EXPECT_EQ(nullptr, dlg.Window());
    }
}

TEST(DialogRun, ClosingDuringARunLetsTheQueryEndWithoutTouchingTheDialog) {
    Fake().Reset();
    ScriptedServer server("127.0.5.20", Answer, ScriptedServer::Replies::WhenReleased);
    {
        TestDlg dlg;
        const INT_PTR result = RunModal(dlg, [&] {
            dlg.Server()->setEditText("127.0.5.20");
            QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
            EXPECT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
            QTest::keyClick(KeyboardFocus(dlg.Window()), Qt::Key_Escape);
        });
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_TRUE(dlg.Synchronising()) << "the run should outlast the dialog's window";
        server.ReleaseReplies();
    } // the dialog object waits here for the query, which the worker then finishes alone
    EXPECT_EQ(1u, Fake().clockSets.size());
    EXPECT_EQ(1u, server.Requests().size());
}

} // namespace
