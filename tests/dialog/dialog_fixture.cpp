#include "dialog_fixture.h"

#include "fake_socket_startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

bool TestDlg::Synchronising() const {
    DWORD code = 0;
    return m_pSyncThread != nullptr && GetExitCodeThread(m_pSyncThread->m_hThread, &code) &&
           code == STILL_ACTIVE;
}

bool Eventually(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

QWidget* KeyboardFocus(QWidget* window) {
    Eventually([window] { return QApplication::activeWindow() == window; }, 2000);
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return window->focusWidget() != nullptr ? window->focusWidget() : window;
}

void AnswerNextMessageBox(MessageBoxSeen& seen, std::function<void()> during) {
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [watch, &seen, during] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        watch->stop();
        watch->deleteLater();
        seen = {box->windowTitle(), box->text(), int(box->icon())};
        if (during)
            during();
        box->button(QMessageBox::Ok)->click();
    });
    watch->start(10);
}

void DialogTest::SetUp() {
    Fake().Reset();
    FakeStartup() = {};
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
}

void DialogTest::TearDown() {
    WaitUntilIdle();
}

void DialogTest::TypeServer(const QString& name) {
    dlg.Server()->lineEdit()->clear();
    QTest::keyClicks(dlg.Server()->lineEdit(), name);
}

void DialogTest::WaitUntilIdle() {
    ASSERT_TRUE(Eventually([this] { return !dlg.Synchronising(); }, 30000))
        << "the worker did not end";
}

std::wstring DialogTest::Synchronise() {
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    EXPECT_TRUE(dlg.Synchronising());
    WaitUntilIdle();
    return dlg.Status()->text().toStdWString();
}
