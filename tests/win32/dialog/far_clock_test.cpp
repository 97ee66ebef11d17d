// "Authenticate with NTS" on the Windows dialog manager from a clock 200 days behind (the
// clock's stand-in reads the real clock shifted), too far off for the server's certificate:
// chronyd serving NTS for three operators of their own on the Linux side (tests/wine/with-chronyd
// --operator), the witnesses named by the tests' stand-in for the public servers.
#include "dialog_fixture.h"
#include "platform/calendar.h"
#include "sync/status_text.h"

#include <ctime>
#include <string>
#include <vector>

namespace {

TEST_F(DialogTest, FromAFarOffClockTheTickedBoxTakesTheTimeTwoWitnessesAgreeWith) {
    const std::string operatorsCa = FileNamedBy("CHRONEX_OPERATORS_CA");
    ASSERT_FALSE(operatorsCa.empty()) << "no operators beside the test (with-chronyd --operator)";
    const struct {
        const char* what;
        std::vector<std::wstring> witnesses;
        bool set;
    } cases[] = {
        {"two witnesses agree", {L"127.0.42.32", L"127.0.42.33"}, true},
        {"one witness answers", {L"127.0.42.32", L"127.0.42.39"}, false},
    };
    TypeServer(L"127.0.42.31");
    Click(IDC_NTS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fake().clockSets.clear();
        Fake().clockShift = -200 * 86400;
        Fake().extraTrustFile = operatorsCa;
        Fake().witnessServers = c.witnesses;
        const std::time_t before = std::time(nullptr);
        const std::wstring status = Synchronise();
        const std::time_t after = std::time(nullptr);
        if (!c.set) {
            EXPECT_EQ(RetrieveFailureText(DWORD(CERT_E_EXPIRED)), status);
            EXPECT_NE(std::wstring::npos, status.find(L" -2146762495")) << status;
            EXPECT_TRUE(Fake().clockSets.empty());
            continue;
        }
        EXPECT_TRUE(IsSuccessText(status)) << status;
        ASSERT_EQ(1u, Fake().clockSets.size());
        // Set to the servers' time, which is the machine's.
        EXPECT_GE(SecondsSinceUnixEpoch(Fake().clockSets[0]), before - 1);
        EXPECT_LE(SecondsSinceUnixEpoch(Fake().clockSets[0]), after + 1);
    }
}

} // namespace
