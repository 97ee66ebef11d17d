// Starting the socket library when the dialog opens, and what follows when that goes wrong.
#include "dialog_fixture.h"
#include "fake_socket_startup.h"
#include "res/messages.h"
#include "scripted_server.h"
#include "sync/status_text.h"

#include <QMessageBox>
#include <QTest>

namespace {

TEST(SocketStart, AFailureOrAnotherVersionIsReportedOnceAndTheDialogStaysUsable) {
    const struct {
        const char* name;
        sys::NetworkStart result;
        const wchar_t* message;
        std::wstring status;
    } cases[] = {
        {"start-up fails", sys::NetworkStart::failed, socketStartFailedMessage, L""},
        {"version 1.1", sys::NetworkStart::otherVersion, socketVersionMessage, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        FakeStartup() = {c.result};
        // Made after the reset: its answers read the stand-in clock.
        ScriptedServer server("127.0.5.30", Answer);
        TestDlg dlg;
        MessageBoxSeen seen;
        AnswerNextMessageBox(seen);
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(QString::fromWCharArray(c.message), seen.text);
        EXPECT_EQ(int(QMessageBox::Critical), seen.icon);
        EXPECT_NE(dlg.Button(IDOK), QApplication::focusWidget());

        dlg.Server()->setEditText("127.0.5.30");
        QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
        ASSERT_TRUE(Eventually([&] { return !dlg.Synchronising(); }));
        const std::wstring status = dlg.Status()->text().toStdWString();
        if (c.status.empty())
            EXPECT_TRUE(IsSuccessText(status)) << "queries go ahead after the message";
        else
            EXPECT_EQ(c.status, status);
    }
}

} // namespace
