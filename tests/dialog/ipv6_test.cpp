// The dialog with an IPv6 address typed, in a network of the test's own, against chronyd on ::1
// running 7.25 s ahead and serving NTS with a certificate for the address ::1, which only the
// stand-in for the trust in certificates names: plain and with "Authenticate with NTS" ticked,
// the clock call carries chronyd's time.
#include "chrony_server.h"
#include "dialog_fixture.h"
#include "private_network.h"
#include "sync/status_text.h"
#include "test_certificates.h"
#include "unix_milliseconds.h"

#include <QTest>
#include <memory>

namespace {

class IPv6DialogTest : public DialogTest {
protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>(std::vector<std::string>{"::1"});
    }
    static void TearDownTestSuite() { certificates.reset(); }
    // The workers start on the dialog's thread, each run afresh: they are inside the network.
    void SetUp() override {
        DialogTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string why;
        if (!EnterPrivateNetwork(true, why))
            GTEST_SKIP() << why;
        ASSERT_EQ("", certificates->Error());
    }

    static inline std::unique_ptr<TestCertificates> certificates;
};

TEST_F(IPv6DialogTest, TheTypedIPv6LoopbackSynchronisesPlainAndWithTheNtsBox) {
    const ChronyServer chrony("::1", "+7.25s", certificates->Server());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    Fake().extraTrustFile = certificates->CaFile();
    const struct {
        const char* typed;
        bool ticked;
    } cases[] = {{"::1", false}, {"::1", true}, {"[::1]", false}, {"[::1]", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.ticked ? ", NTS" : ", plain"));
        if (dlg.Nts()->isChecked() != c.ticked)
            QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
        ASSERT_EQ(c.ticked, dlg.Nts()->isChecked());
        TypeServer(c.typed);
        Fake().clockSets.clear();
        const long authenticated = chrony.ServerCounts().authenticated;
        const std::int64_t before = RealUnixMilliseconds();
        const std::wstring status = Synchronise();
        const std::int64_t after = RealUnixMilliseconds();
        EXPECT_TRUE(IsSuccessText(status)) << QString::fromStdWString(status).toStdString();
        ASSERT_EQ(1u, Fake().clockSets.size());
        // Offset by chronyd's 7.25 s, to within 5 ms.
        const std::int64_t set = UnixMilliseconds(Fake().clockSets[0]);
        EXPECT_GE(set, before + 7250 - 5);
        EXPECT_LE(set, after + 7250 + 5);
        EXPECT_EQ(c.ticked ? 1 : 0, chrony.ServerCounts().authenticated - authenticated);
        EXPECT_EQ(c.typed, dlg.Server()->currentText());
    }
}

} // namespace
