// "Authenticate with NTS": the box itself, and synchronisations by the key exchange and the
// authenticated query against chronyd serving NTS with the certificates of a test CA made for
// the run. Only the tests' stand-in for the trust in certificates names that CA
// (Fake().extraTrustFile); the dialog itself trusts the system's store alone.
#include "child_process.h"
#include "chrony_server.h"
#include "dialog_fixture.h"
#include "scripted_ke_server.h"
#include "sntp/client.h"
#include "sntp/nts_ke.h"
#include "sync/status_text.h"

#include <QApplication>
#include <QTest>
#include <arpa/inet.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Takes TCP connections on one loopback address, port 4460, and only counts those waiting.
class KeListener {
public:
    explicit KeListener(const char* address) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(ntsKePort);
        ::inet_pton(AF_INET, address, &where.sin_addr);
        m_listening = ::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
                      ::listen(m_socket, 4) == 0;
    }
    ~KeListener() { ::close(m_socket); }
    bool Listening() const { return m_listening; }
    bool Connected() const {
        pollfd p{m_socket, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    int m_socket = -1;
    bool m_listening = false;
};

class NtsBoxTest : public DialogTest {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/chronex-dialog-nts-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        directory = pattern;
        const ProcessResult made =
            RunProgram({CHRONEX_MAKE_TEST_CERTIFICATES, directory, chronyAddress});
        ASSERT_EQ(0, made.exitStatus) << made.err;
    }
    static void TearDownTestSuite() { RunProgram({"/bin/rm", "-rf", directory}); }

    static NtsCertificate Certificate() {
        return {directory + "/server.pem", directory + "/server.key"};
    }
    static std::string CaFile() { return directory + "/ca.pem"; }

    static constexpr const char* chronyAddress = "127.0.6.11";
    static std::string directory;
};
std::string NtsBoxTest::directory;

TEST_F(NtsBoxTest, TheBoxIsUntickedAfterTheServerFieldAndItsMnemonicTicksIt) {
    EXPECT_EQ("Authenticate with &NTS", dlg.Nts()->text());
    EXPECT_FALSE(dlg.Nts()->isChecked());
    KeyboardFocus(dlg.Window());
    dlg.Server()->setFocus();
    ASSERT_TRUE(dlg.Server()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dlg.Nts(), QApplication::focusWidget());
    QTest::keyClick(dlg.Nts(), Qt::Key_Tab);
    EXPECT_EQ(dlg.Hourly(), QApplication::focusWidget());

    QTest::keyClick(dlg.Window(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(Eventually([&] { return dlg.Nts()->isChecked(); }));
    EXPECT_FALSE(dlg.Synchronising()) << "ticking it starts nothing";
    EXPECT_EQ("time.nist.gov", dlg.Server()->currentText()) << "nor changes the server";
}

// By the button, the hourly box and a day of the timer's ticks, each run authenticated by
// chronyd: one key exchange for all, its cookies and those the replies bring kept between runs.
TEST_F(NtsBoxTest, TickedEverySynchronisationIsAuthenticatedAndADayTakesOneKeyExchange) {
    ChronyServer chrony(chronyAddress, "", Certificate());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ChronyServer::Counts before = chrony.ServerCounts();
    ASSERT_GE(before.keyExchanges, 0) << "chronyc cannot tell";
    Fake().extraTrustFile = CaFile();
    TypeServer(chronyAddress);
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    ASSERT_TRUE(dlg.Nts()->isChecked());

    EXPECT_TRUE(IsSuccessText(Synchronise())) << dlg.Status()->text().toStdString();
    QTest::mouseClick(dlg.Hourly(), Qt::LeftButton);
    WaitUntilIdle();
    for (int hour = 2; hour < 24; ++hour) {
        dlg.OnTimer(IDT_HOURLY_SYNC);
        WaitUntilIdle();
        ASSERT_TRUE(IsSuccessText(dlg.Status()->text().toStdWString()))
            << "run " << hour + 1 << ": " << dlg.Status()->text().toStdString();
    }
    dlg.KillTimer(IDT_HOURLY_SYNC);
    EXPECT_EQ(24u, Fake().clockSets.size());
    const ChronyServer::Counts after = chrony.ServerCounts();
    EXPECT_EQ(24, after.authenticated - before.authenticated);
    EXPECT_EQ(1, after.keyExchanges - before.keyExchanges) << "8 cookies from it, 1 a reply";
}

// Kept cookies are for the name they came with, trimmed, while the box stays ticked: another
// name or the box unticked drops them, and the next authenticated run begins with a key
// exchange, which fails once the test CA is no longer trusted.
TEST_F(NtsBoxTest, AnotherNameOrTheBoxUntickedDropsTheKeptCookies) {
    ChronyServer chrony(chronyAddress, "", Certificate());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const long before = chrony.ServerCounts().keyExchanges;
    Fake().extraTrustFile = CaFile();
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    TypeServer(chronyAddress);
    ASSERT_TRUE(IsSuccessText(Synchronise()));
    TypeServer(QString(" ") + chronyAddress + "  ");
    EXPECT_TRUE(IsSuccessText(Synchronise())) << "the same name, trimmed";
    EXPECT_EQ(1, chrony.ServerCounts().keyExchanges - before);

    TypeServer("127.0.6.12"); // nothing there
    EXPECT_EQ(RetrieveFailureText(err::connectionRefused), Synchronise());
    TypeServer(chronyAddress);
    EXPECT_TRUE(IsSuccessText(Synchronise()));
    EXPECT_EQ(2, chrony.ServerCounts().keyExchanges - before) << "after another name";

    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    ASSERT_TRUE(dlg.Nts()->isChecked());
    Fake().extraTrustFile.clear();
    EXPECT_EQ(RetrieveFailureText(err::certUntrustedRoot), Synchronise()) << "after the untick";
    EXPECT_EQ(3, chrony.ServerCounts().keyExchanges - before);
    EXPECT_EQ(3u, Fake().clockSets.size());
}

// chronyd started again with new keys of its own cannot read the kept cookies: it refuses the
// run that sends one, which drops the rest, and the next run makes a new key exchange.
TEST_F(NtsBoxTest, ARefusedReplyDropsTheKeptCookies) {
    auto chrony = std::make_unique<ChronyServer>(chronyAddress, "", Certificate());
    ASSERT_TRUE(chrony->Ready()) << chrony->Log();
    Fake().extraTrustFile = CaFile();
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    TypeServer(chronyAddress);
    ASSERT_TRUE(IsSuccessText(Synchronise()));

    chrony.reset();
    const std::string keys =
        std::string(CHRONEX_TEST_DIR) + "/chrony-" + chronyAddress + "/ntskeys";
    ASSERT_EQ(0, ::unlink(keys.c_str())) << keys;
    chrony = std::make_unique<ChronyServer>(chronyAddress, "", Certificate());
    ASSERT_TRUE(chrony->Ready()) << chrony->Log();
    const long before = chrony->ServerCounts().keyExchanges;
    EXPECT_EQ(RetrieveFailureText(replyRefusedError), Synchronise());
    EXPECT_EQ(0, chrony->ServerCounts().keyExchanges - before);
    EXPECT_TRUE(IsSuccessText(Synchronise())) << dlg.Status()->text().toStdString();
    EXPECT_EQ(1, chrony->ServerCounts().keyExchanges - before);
    EXPECT_EQ(2u, Fake().clockSets.size());
}

TEST_F(NtsBoxTest, AFailedKeyExchangeGivesItsNumberAndNeverPlainTimeInstead) {
    ChronyServer chrony(chronyAddress, "", Certificate());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    ScriptedServer plainOnly("127.0.6.12", Answer);
    const struct {
        const char* name;
        const char* host;
        std::wstring status;
    } cases[] = {
        {"a certificate of a CA the system does not trust", chronyAddress,
         RetrieveFailureText(err::certUntrustedRoot)},
        {"a server of plain time only", "127.0.6.12", RetrieveFailureText(err::connectionRefused)},
    };
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeServer(c.host);
        EXPECT_EQ(c.status, Synchronise());
        EXPECT_EQ(c.host, dlg.Server()->currentText()) << "the field keeps the user's text";
    }
    EXPECT_TRUE(Fake().clockSets.empty());
    EXPECT_TRUE(plainOnly.Requests().empty());
}

// A key-exchange server that sends its handshake flight and closes before the client's
// Finished: the run's writes meet a closed connection, and the status line gives the failed key
// exchange's number, the dialog still there for the next run.
TEST_F(NtsBoxTest, AServerThatClosesAfterItsFlightGivesTheFailedKeyExchangesNumber) {
    ScriptedKeServer server(chronyAddress, Certificate(), {.answer = {}, .closeAfterFlight = true});
    ASSERT_TRUE(server.Listening());
    Fake().extraTrustFile = CaFile();
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    TypeServer(chronyAddress);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(RetrieveFailureText(err::invalidData), Synchronise()) << "run " << run + 1;
    EXPECT_TRUE(Fake().clockSets.empty());
}

TEST_F(NtsBoxTest, UntickedNoKeyExchangeIsTried) {
    ScriptedServer server("127.0.6.13", Answer);
    KeListener listener("127.0.6.13");
    ASSERT_TRUE(listener.Listening());
    TypeServer("127.0.6.13");
    EXPECT_TRUE(IsSuccessText(Synchronise()));
    EXPECT_EQ(1u, server.Requests().size());
    EXPECT_FALSE(listener.Connected());
}

TEST_F(NtsBoxTest, TickingTheBoxDuringARunKeepsItTickedAfterTheRun) {
    ScriptedServer server("127.0.6.14", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer("127.0.6.14");
    QTest::mouseClick(dlg.Button(IDOK), Qt::LeftButton);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(dlg.Status()->text().toStdWString())) << "read at the run's start";
    EXPECT_TRUE(dlg.Nts()->isChecked());
}

} // namespace
