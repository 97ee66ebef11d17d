// "Authenticate with NTS" from a clock 200 days behind (the clock's stand-in reads the real
// clock shifted), too far off for the server's certificate: chronyd serving NTS for three
// operators of their own, the witnesses named by the tests' stand-in for the public servers.
#include "dialog_fixture.h"
#include "nts_operators.h"
#include "platform/calendar.h"
#include "sync/status_text.h"

#include <QTest>
#include <ctime>

namespace {

class FarClockDialogTest : public DialogTest {
protected:
    static void SetUpTestSuite() {
        servers = new NtsOperators({{"127.0.42.31"}, {"127.0.42.32"}, {"127.0.42.33"}});
    }
    static void TearDownTestSuite() { delete servers; }

    static inline NtsOperators* servers = nullptr;
};

TEST_F(FarClockDialogTest, TheTickedBoxTakesTheTimeTwoWitnessesAgreeWith) {
    ASSERT_EQ("", servers->Error());
    const struct {
        const char* what;
        std::vector<std::wstring> witnesses;
        bool set;
    } cases[] = {
        {"two witnesses agree", {L"127.0.42.32", L"127.0.42.33"}, true},
        {"one witness answers", {L"127.0.42.32", L"127.0.42.39"}, false},
    };
    TypeServer("127.0.42.31");
    QTest::mouseClick(dlg.Nts(), Qt::LeftButton);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake().clockSets.clear();
        Fake().clockShift = -200 * 86400;
        Fake().extraTrustFile = servers->CaFile();
        Fake().witnessServers = c.witnesses;
        const std::time_t before = std::time(nullptr);
        const std::wstring status = Synchronise();
        const std::time_t after = std::time(nullptr);
        if (!c.set) {
            EXPECT_EQ(RetrieveFailureText(err::certExpired), status);
            EXPECT_TRUE(Fake().clockSets.empty());
            continue;
        }
        EXPECT_TRUE(IsSuccessText(status)) << QString::fromStdWString(status).toStdString();
        ASSERT_EQ(1u, Fake().clockSets.size());
        // Set to the servers' time, which is the machine's.
        EXPECT_GE(SecondsSinceUnixEpoch(Fake().clockSets[0]), before - 1);
        EXPECT_LE(SecondsSinceUnixEpoch(Fake().clockSets[0]), after + 1);
    }
}

} // namespace
