// "Authenticate with NTS" on the Windows dialog manager: the box, and what a synchronisation
// does with the box ticked and unticked. Ticked, it runs against the chronyd beside the tests,
// which serves NTS with a test CA's certificate that only the stand-in for the trust in
// certificates names (Fake().extraTrustFile).
#include "dialog_fixture.h"
#include "sntp/nts_ke.h"
#include "sync/status_text.h"
#include "tls/nts_query.h"

#include <algorithm>
#include <string>

namespace {

// Takes TCP connections on one loopback address, port 4460, and only tells whether one waits.
class KeListener {
public:
    explicit KeListener(const char* address) {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        sockaddr_in where{AF_INET, htons(ntsKePort), {}, {}};
        where.sin_addr.s_addr = ::inet_addr(address);
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        m_listening = ::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
                      ::listen(m_socket, SOMAXCONN) == 0;
    }
    ~KeListener() {
        ::closesocket(m_socket);
        ::WSACleanup();
    }
    bool Listening() const { return m_listening; }
    bool Connected() const {
        fd_set waiting;
        FD_ZERO(&waiting);
        FD_SET(m_socket, &waiting);
        timeval now{0, 0};
        return ::select(0, &waiting, nullptr, nullptr, &now) == 1;
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    bool m_listening = false;
};

bool Checked(HWND box) {
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST_F(DialogTest, TheNtsBoxIsUntickedAfterTheServerFieldAndItsMnemonicTicksIt) {
    EXPECT_EQ(L"Authenticate with &NTS", TextOf(dlg.Nts()));
    EXPECT_FALSE(Checked(dlg.Nts()));
    PressKey(dlg.ServerEdit(), VK_TAB);
    EXPECT_EQ(dlg.Nts(), GetFocus());
    PressKey(dlg.Nts(), VK_TAB);
    EXPECT_EQ(dlg.Hourly(), GetFocus());

    // Alt+N, as the keyboard's translation hands it to the dialog.
    SetFocus(dlg.GetDlgItem(IDOK));
    PostMessageW(GetFocus(), WM_SYSCHAR, L'n', LPARAM(1 | 1 << 29));
    EXPECT_TRUE(Eventually([&] { return Checked(dlg.Nts()); }, 5000));
    EXPECT_FALSE(dlg.Synchronising()) << "ticking it starts nothing";
    EXPECT_EQ(L"time.nist.gov", TextOf(dlg.Server())) << "nor changes the server";
}

TEST_F(DialogTest, UntickedNoKeyExchangeIsTried) {
    ScriptedServer server("127.0.2.51", Answer);
    KeListener listener("127.0.2.51");
    ASSERT_TRUE(listener.Listening());
    TypeServer(L"127.0.2.51");
    const std::wstring status = Synchronise();
    EXPECT_TRUE(IsSuccessText(status)) << status;
    EXPECT_EQ(1u, server.Requests().size());
    EXPECT_FALSE(listener.Connected());
}

// The test CA of the chronyd beside the tests (tests/wine/with-chronyd --nts); empty without one.
std::string TestCaFile() {
    return FileNamedBy("CHRONEX_TEST_CA");
}

// Each run authenticated, by the button, the hourly box and the timer; the cookies of one key
// exchange kept between runs of one server, so that a run needs no key exchange until another
// name or the box unticked drops them. A key exchange is seen to happen where it fails, the
// test CA no longer trusted.
TEST_F(DialogTest, TickedEverySynchronisationIsAuthenticatedWithKeptCookies) {
    const std::wstring chrony = ChronyAddress();
    Fake().extraTrustFile = TestCaFile();
    ASSERT_FALSE(Fake().extraTrustFile.empty()) << "no NTS beside the test (with-chronyd --nts)";
    TypeServer(chrony);
    Click(IDC_NTS);
    const std::wstring status = Synchronise();
    EXPECT_TRUE(IsSuccessText(status)) << status;
    Click(IDC_HOURLY);
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(TextOf(dlg.Status()))) << TextOf(dlg.Status());

    // An hour later, with the test CA no longer trusted: a kept cookie, no key exchange.
    Fake().extraTrustFile.clear();
    SendMessageW(dlg.Window(), WM_TIMER, IDT_HOURLY_SYNC, 0);
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(TextOf(dlg.Status()))) << TextOf(dlg.Status());
    EXPECT_EQ(3u, Fake().clockSets.size());

    // The tick asks another name for authenticated time, which drops the first one's cookies.
    ScriptedServer plainOnly("127.0.2.54", Answer);
    TypeServer(L"127.0.2.54");
    SendMessageW(dlg.Window(), WM_TIMER, IDT_HOURLY_SYNC, 0);
    WaitUntilIdle();
    EXPECT_EQ(RetrieveFailureText(WSAECONNREFUSED), TextOf(dlg.Status()));
    EXPECT_TRUE(plainOnly.Requests().empty());
    TypeServer(chrony);
    EXPECT_EQ(RetrieveFailureText(CERT_E_UNTRUSTEDROOT), Synchronise()) << "after another name";

    // Trusted again: new cookies, dropped by unticking the box.
    Fake().extraTrustFile = TestCaFile();
    EXPECT_TRUE(IsSuccessText(Synchronise()));
    Fake().extraTrustFile.clear();
    Click(IDC_NTS);
    Click(IDC_NTS);
    EXPECT_EQ(RetrieveFailureText(CERT_E_UNTRUSTEDROOT), Synchronise()) << "after the untick";
    EXPECT_EQ(4u, Fake().clockSets.size());
    dlg.KillTimer(IDT_HOURLY_SYNC);
}

TEST_F(DialogTest, TickedAServerOfPlainTimeOnlyIsNeverAskedForIt) {
    ScriptedServer plainOnly("127.0.2.52", Answer);
    TypeServer(L"127.0.2.52");
    Click(IDC_NTS);
    EXPECT_EQ(RetrieveFailureText(WSAECONNREFUSED), Synchronise());
    EXPECT_EQ(L"127.0.2.52", TextOf(dlg.Server())) << "the field keeps the user's text";
    EXPECT_TRUE(plainOnly.Requests().empty());
    EXPECT_TRUE(Fake().clockSets.empty());
}

TEST_F(DialogTest, TickingTheNtsBoxDuringARunKeepsItTickedAfterTheRun) {
    ScriptedServer server("127.0.2.53", Answer, ScriptedServer::Replies::WhenReleased);
    TypeServer(L"127.0.2.53");
    Click(IDOK);
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 1u; }));
    Click(IDC_NTS);
    server.ReleaseReplies();
    WaitUntilIdle();
    EXPECT_TRUE(IsSuccessText(TextOf(dlg.Status()))) << "read at the run's start";
    EXPECT_TRUE(Checked(dlg.Nts()));
}

} // namespace
