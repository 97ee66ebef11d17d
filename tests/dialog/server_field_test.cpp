// The server field: what it takes from typing, and the exchange with the server member.
#include "dialog_fixture.h"
#include "fitting_line_edit.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

namespace {

TEST_F(DialogTest, AListEntryBeginningWithTheTextIsSelectedIgnoringCase) {
    const struct {
        QString typed;
        QString shown;
        bool listed;
    } cases[] = {
        {"TIME-B", "time-b-g.nist.gov", true},
        {"time.", "time.nist.gov", true},
        {"Utc", "utcnist.colorado.edu", true},
        {"127.0.0.1", "127.0.0.1", false},
        {"nist", "nist", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TypeServer(c.typed);
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(c.typed.toStdWString(), dlg.m_strServer);
        dlg.UpdateData(FALSE);
        EXPECT_EQ(c.shown, dlg.Server()->currentText());
        EXPECT_EQ(c.listed, dlg.Server()->currentIndex() >= 0);
        // The next run takes what is shown.
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(c.shown.toStdWString(), dlg.m_strServer);
    }
}

TEST_F(DialogTest, TypingStopsAtTheVisibleWidth) {
    auto* edit = static_cast<FittingLineEdit*>(dlg.Server()->lineEdit());
    TypeServer(QString(150, 'w'));
    const QString kept = edit->text();
    EXPECT_GT(kept.size(), 10);
    EXPECT_LT(kept.size(), 100);
    EXPECT_TRUE(edit->Fits(kept));
    EXPECT_FALSE(edit->Fits(kept + 'w'));
}

TEST_F(DialogTest, TypingStopsAt100CharactersWhereMoreWouldFit) {
    dlg.Server()->setFixedWidth(4000);
    TypeServer(QString(150, 'w'));
    EXPECT_EQ(100, dlg.Server()->lineEdit()->text().size());
}

TEST_F(DialogTest, ATextOver100CharactersIsRefusedWithTheFocusBackOnIt) {
    const QString longName(101, 'a');
    dlg.Server()->lineEdit()->setMaxLength(1000);
    dlg.Server()->setEditText(longName);
    dlg.Hourly()->setChecked(true);
    dlg.Button(IDOK)->setFocus();

    MessageBoxSeen seen;
    AnswerNextMessageBox(seen);
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ("Enter no more than 100 characters.", seen.text);
    EXPECT_EQ(int(QMessageBox::Warning), seen.icon);
    EXPECT_EQ(longName.toStdWString(), dlg.m_strServer);
    EXPECT_FALSE(dlg.m_bHourly) << "the exchange goes no further";
    QTRY_VERIFY(dlg.Server()->lineEdit()->hasFocus());
    EXPECT_EQ(longName, dlg.Server()->lineEdit()->selectedText());
}

} // namespace
