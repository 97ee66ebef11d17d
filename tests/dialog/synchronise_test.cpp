// Synchronising from the dialog: the buttons and keys that start it, the outcome in the status
// line, the busy pointer while it runs, and the rule that only one synchronisation runs at a
// time.
#include "chrony_server.h"
#include "dialog_fixture.h"
#include "res/messages.h"
#include "scripted_server.h"
#include "sync/status_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

namespace {

TEST_F(DialogTest, OpensWithTheDefaultServerSelectedAndFocusOnSynchronise) {
    EXPECT_EQ("Chronex v1.08", dlg.Window()->windowTitle());
    QStringList entries;
    for (int i = 0; i < dlg.Server()->count(); ++i)
        entries << dlg.Server()->itemText(i);
    // In word order: hyphens weigh nothing, so the main server comes first; NTS's servers
    // among the others.
    EXPECT_EQ(QStringList({"ntppool1.time.nl",    "ntppool2.time.nl",    "nts.netnod.se",
                           "ptbtime1.ptb.de",     "ptbtime2.ptb.de",     "ptbtime3.ptb.de",
                           "ptbtime4.ptb.de",     "time.cloudflare.com", "time.nist.gov",
                           "time-a-g.nist.gov",   "time-a-wwv.nist.gov", "time-b-g.nist.gov",
                           "time-b-wwv.nist.gov", "time-c-g.nist.gov",   "time-c-wwv.nist.gov",
                           "time-d-g.nist.gov",   "time-d-wwv.nist.gov", "time-e-g.nist.gov",
                           "time-e-wwv.nist.gov", "utcnist.colorado.edu"}),
              entries);
    EXPECT_EQ("time.nist.gov", dlg.Server()->currentText());
    EXPECT_EQ(8, dlg.Server()->currentIndex());
    EXPECT_EQ(100, dlg.Server()->lineEdit()->maxLength());
    EXPECT_TRUE(dlg.Status()->text().isEmpty());
    EXPECT_TRUE(dlg.Status()->isVisible());
    EXPECT_FALSE(dlg.Hourly()->isChecked());
    ASSERT_EQ(dlg.Button(IDOK), KeyboardFocus(dlg.Window()));
    EXPECT_FALSE(dlg.Window()->windowIcon().isNull());

    // Tab order as the controls are listed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dlg.Button(IDCANCEL), QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dlg.Server()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dlg.Nts(), QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dlg.Hourly(), QApplication::focusWidget());
}

TEST_F(DialogTest, DraggingTheBorderMovesNoControl) {
    std::vector<QRect> before;
    for (const QWidget* control : dlg.Window()->findChildren<QWidget*>())
        before.push_back(control->geometry());
    const QSize larger = dlg.Window()->size() * 2;
    dlg.Window()->resize(larger);
    ASSERT_TRUE(Eventually([&] { return dlg.Window()->size() == larger; }));
    std::vector<QRect> after;
    for (const QWidget* control : dlg.Window()->findChildren<QWidget*>())
        after.push_back(control->geometry());
    EXPECT_EQ(before, after);
}

TEST_F(DialogTest, ClickAndEnterSynchroniseAgainstChrony) {
    ChronyServer chrony("127.0.6.1");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    TypeServer("127.0.6.1");

    std::wstring status = Synchronise();
    EXPECT_TRUE(IsSuccessText(status)) << QString::fromStdWString(status).toStdString();

    dlg.Status()->clear();
    QTest::keyClick(dlg.Server()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.Synchronising());
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(dlg.Status()->text().toStdWString()));
    EXPECT_TRUE(dlg.Window()->isVisible()) << "Enter must not close the dialog";
    EXPECT_EQ(2u, Fake().clockSets.size());
    EXPECT_EQ(20, dlg.Server()->count()) << "Enter must not add the name to the list";
}

TEST_F(DialogTest, FailuresEndInTheStatusLineAndLeaveTheClockAlone) {
    const struct {
        const char* name;
        QString host;
        ScriptedServer::Script script;
        bool clockRefused;
        std::wstring status;
    } cases[] = {
        {"hostile reply", "127.0.5.1", [](const Datagram&) { return Datagram(48, 0xFF); }, false,
         RetrieveFailureText(13)},
        {"no answer", "127.0.5.1", [](const Datagram&) { return std::optional<Datagram>(); }, false,
         RetrieveFailureText(10060)},
        // Refused by the resolver itself, before any query leaves the machine.
        {"name that does not resolve", "a..b", Answer, false, RetrieveFailureText(11001)},
        {"no right to set the clock", "127.0.5.1", Answer, true, SetFailureText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        Fake().rightHeld = !c.clockRefused;
        ScriptedServer server("127.0.5.1", c.script);
        TypeServer(c.host);
        EXPECT_EQ(c.status, Synchronise());
        EXPECT_TRUE(Fake().clockSets.empty());
    }
}

TEST_F(DialogTest, BlanksAroundTheNameAreTrimmedAndWrittenBack) {
    ScriptedServer server("127.0.5.2", Answer);
    TypeServer("  127.0.5.2 \t");
    EXPECT_TRUE(IsSuccessText(Synchronise()));
    EXPECT_EQ("127.0.5.2", dlg.Server()->currentText());
    EXPECT_EQ(1u, server.Requests().size());
}

TEST_F(DialogTest, ABlankNameIsRefusedAndNothingStartsWhileTheMessageIsOpen) {
    TypeServer("   ");
    dlg.Status()->setText("earlier outcome");
    MessageBoxSeen seen;
    const CWinThread* worker = nullptr;
    AnswerNextMessageBox(seen, [&] {
        worker = dlg.Worker();
        EXPECT_TRUE(dlg.Synchronising());
        EXPECT_TRUE(dlg.Status()->text().isEmpty());
        dlg.OnBnClickedSynchronise();
        dlg.OnTimer(IDT_HOURLY_SYNC);
        dlg.Hourly()->setChecked(true);
        dlg.OnBnClickedHourly();
        EXPECT_EQ(worker, dlg.Worker()) << "a second worker was started";
    });
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    WaitUntilIdle();
    EXPECT_EQ(QString::fromWCharArray(emptyServerMessage), seen.text);
    EXPECT_EQ(int(QMessageBox::Critical), seen.icon);
    EXPECT_EQ(QString::fromStdWString(AfxGetAppName()), seen.caption);
    EXPECT_EQ(worker, dlg.Worker());
    EXPECT_TRUE(dlg.Status()->text().isEmpty());
    EXPECT_EQ("   ", dlg.Server()->currentText()) << "nothing is written back";
    dlg.KillTimer(IDT_HOURLY_SYNC);
}

TEST_F(DialogTest, ASecondClickDuringASlowReplyStartsNothing) {
    ScriptedServer server("127.0.5.3", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer("127.0.5.3");
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    const CWinThread* worker = dlg.Worker();
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    QTest::keyClick(dlg.Server()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(worker, dlg.Worker());
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ(1u, server.Requests().size());
    EXPECT_TRUE(IsSuccessText(dlg.Status()->text().toStdWString()));
}

TEST_F(DialogTest, TextTypedDuringARunIsReplacedByTheNameItUsed) {
    ScriptedServer server("127.0.5.4", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(" 127.0.5.4 ");
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    TypeServer("typed meanwhile");
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_EQ("127.0.5.4", dlg.Server()->currentText());
}

// The pointers over the dialog's window and its controls.
std::vector<Qt::CursorShape> Pointers(const TestDlg& dlg) {
    std::vector<Qt::CursorShape> shapes;
    for (QWidget* widget :
         {dlg.Window(), static_cast<QWidget*>(dlg.Button(IDOK)),
          static_cast<QWidget*>(dlg.Server()->lineEdit()), static_cast<QWidget*>(dlg.Status()),
          static_cast<QWidget*>(dlg.Hourly())})
        shapes.push_back(widget->cursor().shape());
    return shapes;
}

const std::vector<Qt::CursorShape> busy(5, Qt::WaitCursor);
// The edit field shows its text cursor, everything else the arrow.
const std::vector<Qt::CursorShape> normal = {Qt::ArrowCursor, Qt::ArrowCursor, Qt::IBeamCursor,
                                             Qt::ArrowCursor, Qt::ArrowCursor};

TEST_F(DialogTest, TheBusyPointerShowsOverTheDialogUntilTheOutcomeIsShown) {
    ScriptedServer server("127.0.5.6", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer("127.0.5.6");
    EXPECT_EQ(normal, Pointers(dlg));
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    EXPECT_EQ(busy, Pointers(dlg));
    EXPECT_EQ(nullptr, QApplication::overrideCursor()) << "other windows keep their pointers";
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(dlg.Status()->text().toStdWString()));
    EXPECT_EQ(normal, Pointers(dlg));
}

TEST_F(DialogTest, TheEmptyNameMessageShowsTheNormalPointerAndTheRunEndsWithIt) {
    TypeServer("");
    MessageBoxSeen seen;
    std::vector<Qt::CursorShape> overDialog;
    std::vector<Qt::CursorShape> overBox;
    AnswerNextMessageBox(seen, [&] {
        overDialog = Pointers(dlg);
        QWidget* box = QApplication::activeModalWidget();
        QList<QWidget*> widgets = box->findChildren<QWidget*>();
        widgets << box;
        for (const QWidget* widget : widgets)
            overBox.push_back(widget->cursor().shape());
    });
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    WaitUntilIdle();
    EXPECT_EQ(QString::fromWCharArray(emptyServerMessage), seen.text);
    EXPECT_EQ(busy, overDialog) << "the run lasts until the message is answered";
    ASSERT_FALSE(overBox.empty());
    for (const Qt::CursorShape shape : overBox)
        EXPECT_NE(Qt::WaitCursor, shape);
    EXPECT_EQ(normal, Pointers(dlg));
}

TEST_F(DialogTest, TheStatusLineShowsTheWholeSetFailureTextOnTwoLines) {
    Fake().rightHeld = false;
    ScriptedServer server("127.0.5.5", Answer);
    TypeServer("127.0.5.5");
    EXPECT_EQ(SetFailureText(), Synchronise());
    // The words as the label wraps them, without the empty line after the closing line feed.
    QLabel* status = dlg.Status();
    const QRect words = status->fontMetrics().boundingRect(status->contentsRect(), Qt::TextWordWrap,
                                                           status->text().trimmed());
    EXPECT_GE(words.height(), 2 * status->fontMetrics().height()) << "the text must wrap";
    EXPECT_GE(status->contentsRect().height(), words.height());
}

TEST_F(DialogTest, EachControlKeepsClearOfTheOthersInsideTheDialog) {
    const QList<QWidget*> controls =
        dlg.Window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect area = controls[i]->geometry();
        EXPECT_TRUE(dlg.Window()->rect().contains(area)) << i;
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(area.intersects(controls[j]->geometry())) << i << " and " << j;
    }
}

} // namespace
