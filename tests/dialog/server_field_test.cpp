// The server field: its list's order, what it takes from typing and pasting, and the exchange
// with the server member.
#include "dialog_fixture.h"
#include "fitting_line_edit.h"
#include "word_order.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>

namespace {

TEST(WordOrder, CaseIsIgnoredAndHyphensAndApostrophesWeighOnlyBetweenOtherwiseEqualTexts) {
    const struct {
        QString a;
        QString b;
        int order; // of a against b
    } cases[] = {
        {"time.nist.gov", "time-a-g.nist.gov", -1}, // "time." against "timea"
        {"time-a-g.nist.gov", "time-a-wwv.nist.gov", -1},
        {"time-e-wwv.nist.gov", "utcnist.colorado.edu", -1},
        {"a-z", "ab", 1},   // "az" against "ab", where the hyphen's code would come first
        {"it's", "its", 1}, // otherwise equal: the one without comes first
        {"co-op", "coop", 1},
        {"a-bc", "ab-c", -1}, // then the earlier hyphen first
        {"TIME.nist.GOV", "time.NIST.gov", 0},
        {"10.0.0.1", "time.nist.gov", -1},
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.a + " / " + c.b).toStdString());
        EXPECT_EQ(c.order, CompareWords(c.a, c.b));
        EXPECT_EQ(-c.order, CompareWords(c.b, c.a));
    }
}

TEST_F(DialogTest, AListEntryBeginningWithTheTextIsSelectedIgnoringCase) {
    const struct {
        QString typed;
        QString shown;
        bool listed;
    } cases[] = {
        {"TIME-B", "time-b-g.nist.gov", true},
        {"time.", "time.cloudflare.com", true},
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

// Pastes text with Ctrl+V, as the user does, over the edit field's selection or at its cursor.
void Paste(QLineEdit* edit, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

// A host name of the given length: no two neighbouring characters alike, so that any cut shows.
QString NameOfLength(int length) {
    const QString pattern = "time-a-wwv.nist.gov.";
    QString name;
    while (name.size() < length)
        name += pattern;
    return name.left(length);
}

TEST_F(DialogTest, PastingInsertsTheLongestBeginningThatFits) {
    auto* edit = static_cast<FittingLineEdit*>(dlg.Server()->lineEdit());
    const struct {
        const char* name;
        QString before;   // the field's text before the paste
        int from, length; // selected there, or the cursor's place when length is 0
        int pasted;       // the pasted name's length
        bool whole;       // it all fits
    } cases[] = {
        {"10 into the emptied field", "", 0, 0, 10, true},
        {"60 into the emptied field", "", 0, 0, 60, false},
        {"110 into the emptied field", "", 0, 0, 110, false},
        {"60 over the whole text", "time.nist.gov", 0, 13, 60, false},
        {"60 at the cursor, before the rest", "time.nist.gov", 5, 0, 60, false},
        {"60 over a part", "time.nist.gov", 5, 4, 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeServer(c.before);
        edit->setSelection(c.from, c.length);
        const QString head = c.before.left(c.from);
        const QString tail = c.before.mid(c.from + c.length);
        const QString name = NameOfLength(c.pasted);
        Paste(edit, name);

        const QString text = edit->text();
        ASSERT_TRUE(text.startsWith(head) && text.endsWith(tail)) << text.toStdString();
        const QString inserted = text.mid(head.size(), text.size() - head.size() - tail.size());
        EXPECT_TRUE(name.startsWith(inserted)) << inserted.toStdString();
        EXPECT_EQ(c.whole, inserted == name);
        EXPECT_GE(inserted.size(), 10) << "the paste must insert what fits";
        EXPECT_TRUE(edit->Fits(text));
        if (!c.whole) {
            EXPECT_FALSE(edit->Fits(head + name.left(inserted.size() + 1) + tail));
        }
        EXPECT_EQ(head.size() + inserted.size(), edit->cursorPosition());
    }
}

TEST_F(DialogTest, PastingStopsAt100CharactersWhereMoreWouldFit) {
    dlg.Server()->setFixedWidth(4000);
    TypeServer("");
    const QString name = NameOfLength(110);
    Paste(dlg.Server()->lineEdit(), name);
    EXPECT_EQ(name.left(100), dlg.Server()->lineEdit()->text());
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
    // The window is active again once the box has gone, which the offscreen platform leaves to
    // a window manager: what counts is the control it gives the keyboard to then.
    EXPECT_EQ(dlg.Server(), dlg.Window()->focusWidget());
    EXPECT_EQ(longName, dlg.Server()->lineEdit()->selectedText());
}

} // namespace
