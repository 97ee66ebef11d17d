// The Chronex dialog on real Qt widgets (offscreen), synchronising against test servers on
// loopback with the clock calls scripted: nothing here can move the machine's clock.
#pragma once

#include "app/chronex_dlg.h"
#include "fake_platform.h"
#include "res/resource.h"
#include "scripted_server.h"
#include "ui/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <string>

class QMessageBox;

// The dialog with its handlers and members within the tests' reach.
class TestDlg : public CChronexDlg {
public:
    using CChronexDlg::m_bHourly;
    using CChronexDlg::m_strServer;
    using CChronexDlg::OnBnClickedHourly;
    using CChronexDlg::OnBnClickedSynchronise;
    using CChronexDlg::OnTimer;

    QComboBox* Server() const { return qobject_cast<QComboBox*>(GetDlgItem(IDC_SERVER)); }
    QLabel* Status() const { return qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS)); }
    QCheckBox* Hourly() const { return qobject_cast<QCheckBox*>(GetDlgItem(IDC_HOURLY)); }
    QCheckBox* Nts() const { return qobject_cast<QCheckBox*>(GetDlgItem(IDC_NTS)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(GetDlgItem(id)); }

    // The worker object, and whether it is running.
    const CWinThread* Worker() const { return m_pSyncThread; }
    bool Synchronising() const;
};

struct MessageBoxSeen {
    QString caption;
    QString text;
    int icon = -1;
};

// Handles events until condition() holds, for up to timeoutMs; whether it came to hold. Use it
// inside EXPECT_TRUE or ASSERT_TRUE: Qt Test's QTRY macros report a timeout to Qt Test's own log,
// which a Google Test run never reads, and then leave the test as if it had passed.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 30000);

// The widget that has the keyboard once window is active. A window shown is activated a little
// later: Qt's focus widget is waited for, and the window's own choice taken if none comes.
QWidget* KeyboardFocus(QWidget* window);

// Closes the next message box to appear with OK, after running during(box) while it is open;
// what it showed is kept in seen. Message boxes run their own event loop, so this watches from
// a timer inside it.
void AnswerNextMessageBox(MessageBoxSeen& seen, std::function<void()> during = {});

class DialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Types a server name into the emptied edit field.
    void TypeServer(const QString& name);
    // Waits until the worker has ended.
    void WaitUntilIdle();
    // Clicks "Synchronise time" and waits for the outcome in the status line.
    std::wstring Synchronise();

    TestDlg dlg;
};
