// The Chronex dialog on the Windows dialog manager, under Wine on a private X server, driven
// with window messages as the mouse and keyboard would drive it. It synchronises against test
// servers on loopback with the clock calls scripted: nothing here can move the machine's clock.
#pragma once

#include "app/chronex_dlg.h"
#include "fake_platform.h"
#include "res/resource.h"
#include "scripted_server.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

// The dialog with its handlers and members within the tests' reach.
class TestDlg : public CChronexDlg {
public:
    using CChronexDlg::m_bHourly;
    using CChronexDlg::m_strServer;
    using CChronexDlg::m_strStatus;
    using CChronexDlg::OnBnClickedHourly;
    using CChronexDlg::OnBnClickedSynchronise;
    using CChronexDlg::OnTimer;

    HWND Server() const { return GetDlgItem(IDC_SERVER); }
    HWND Status() const { return GetDlgItem(IDC_STATUS); }
    HWND Hourly() const { return GetDlgItem(IDC_HOURLY); }
    HWND Nts() const { return GetDlgItem(IDC_NTS); }
    // The combo box's edit field, where the user types.
    HWND ServerEdit() const;

    const CWinThread* Worker() const { return m_pSyncThread; }
    bool Synchronising() const;
};

// The address of the chronyd that serves beside the tests (tests/wine/with-chronyd puts it in
// CHRONEX_CHRONY_SERVER); empty without one.
std::wstring ChronyAddress();

// The file of the Linux side that an environment variable names, as Windows names it (drive Z:
// is the root of the file system); empty without the variable.
std::string FileNamedBy(const char* variable);

// A window's text.
std::wstring TextOf(HWND window);

// Runs the thread's messages, as the dialog's message loop would, until condition() holds, for
// up to timeoutMs; whether it came to hold.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 30000);

struct MessageBoxSeen {
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;
    HICON icon = nullptr; // the system's icon it shows, such as LoadIcon(nullptr, IDI_ERROR)
};

// The icon an icon control of window shows (the first such control); nullptr if none.
HICON IconShownIn(HWND window);

// Closes the next message box of this thread to appear with OK, after running during() while
// it is open; what it showed is kept in seen. A message box runs its own message loop, so this
// watches from a timer inside it.
void AnswerNextMessageBox(MessageBoxSeen& seen, std::function<void()> during = {});

class DialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the server field's text as typing would leave it.
    void TypeServer(const std::wstring& name);
    // Clicks a button as the mouse does: the button sends its command to the dialog.
    void Click(int id);
    // Presses and releases a key in window as the keyboard does, through the dialog's keyboard
    // handling, and waits until both are handled.
    void PressKey(HWND window, WPARAM key);
    // Waits until the worker has ended.
    void WaitUntilIdle();
    // Clicks "Synchronise time" and waits for the outcome in the status line.
    std::wstring Synchronise();

    TestDlg dlg;
};
