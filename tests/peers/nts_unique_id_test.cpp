// What an authenticated exchange must never take, against a key-exchange server of the test's
// own whose keys the test knows, so that a reply can be sealed as the server would seal it: a
// reply sealed correctly under another request's Unique Identifier.
#include "nts_ke_records.h"
#include "nts_reply.h"
#include "scripted_ke_server.h"
#include "scripted_server.h"
#include "test_certificates.h"
#include "tls/nts_query.h"

#include <gtest/gtest.h>

namespace {

using namespace ke_records;

const std::string keHost = "127.0.4.21";
const std::string ntpHost = "127.0.4.22";
constexpr std::uint32_t timeoutMs = 1000;

class NtsUniqueIdTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>(std::vector<std::string>{keHost});
    }
    static void TearDownTestSuite() { certificates.reset(); }
    void SetUp() override {
        ASSERT_EQ("", certificates->Error());
        ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
        ASSERT_TRUE(ke.Listening());
    }
    // A key exchange, for a cookie of its own: each is sent once.
    bool KeyExchange() {
        const NtsKeServer server{std::wstring(keHost.begin(), keHost.end()), ntsKePort,
                                 certificates->CaFile()};
        NtsSession session;
        if (!PrepareNtsQueries(server, 5000, session) || session.queries.empty())
            return false;
        query = std::move(session.queries.front());
        return true;
    }
    sys::Result Query() {
        SNTPResponse response{};
        CSNTPClient client;
        client.m_timeoutMs = timeoutMs;
        return client.QueryServerNts(query, response);
    }

    static inline std::unique_ptr<TestCertificates> certificates;
    const Bytes answer =
        Join({protocol, aead, cookie, Record(6, {ntpHost.begin(), ntpHost.end()}), end});
    ScriptedKeServer ke{keHost, certificates->Server(), {answer}};
    NtsQuery query;
};

// The identifier is what ties a reply to its request: a reply sealed under the right keys but
// carrying another identifier is no answer to this request.
TEST_F(NtsUniqueIdTest, AReplyUnderAnotherIdentifierIsRefused) {
    const struct {
        const char* name;
        bool otherIdentifier;
        bool taken;
    } cases[] = {{"its own identifier", false, true}, {"another identifier", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KeyExchange());
        ScriptedServer ntp(ntpHost, [&](const Datagram& request) {
            Datagram asked = request;
            if (c.otherIdentifier)
                asked.at(48 + 4) ^= 1; // the identifier's first byte, past its field's header
            return std::optional<Datagram>(NtsServerReply(asked, ke.Keys()));
        });
        const sys::Result queried = Query();
        EXPECT_EQ(c.taken, bool(queried)) << queried.error();
        if (!c.taken) {
            EXPECT_EQ(err::invalidData, queried.error());
        }
    }
}

} // namespace
