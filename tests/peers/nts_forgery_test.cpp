// What an authenticated exchange must never take, against a key-exchange server of the test's
// own whose keys the test knows, so that a reply can be sealed as the server would seal it: a
// reply sealed correctly under another request's Unique Identifier, and a flood of forgeries that
// would keep the wait going past its time limit.
#include "nts_ke_records.h"
#include "nts_reply.h"
#include "scripted_ke_server.h"
#include "scripted_server.h"
#include "test_certificates.h"
#include "tls/nts_query.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace ke_records;

const std::string keHost = "127.0.4.21";
const std::string ntpHost = "127.0.4.22";
constexpr std::uint32_t timeoutMs = 1000;

class NtsForgeryTest : public testing::Test {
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
TEST_F(NtsForgeryTest, AReplyUnderAnotherIdentifierIsRefused) {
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

// A flood of datagrams from the server's address, each a reply to the request under its own
// identifier that fails only at its Authenticator, after a long field that the check reads whole:
// each costs the client more to refuse than the server to send, so that datagrams still wait when
// the time limit comes. Sent until well past the limit, they end the exchange at its limit, not
// when they stop.
TEST_F(NtsForgeryTest, AFloodPastTheTimeLimitDoesNotProlongTheWait) {
    ASSERT_TRUE(KeyExchange());
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(123);
    ::inet_pton(AF_INET, ntpHost.c_str(), &server.sin_addr);
    ASSERT_EQ(0, ::bind(socket, reinterpret_cast<const sockaddr*>(&server), sizeof server));
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        sockaddr_in client{};
        socklen_t size = sizeof client;
        Datagram request(4096);
        const ssize_t n = ::recvfrom(socket, request.data(), request.size(), 0,
                                     reinterpret_cast<sockaddr*>(&client), &size);
        if (n <= 0)
            return;
        request.resize(std::size_t(n));
        Datagram forged = NtsServerReply(request, ke.Keys());
        // An unknown field of 3000 bytes ahead of the Authenticator, which then fails to open.
        const std::size_t authenticatorAt = 48 + 4 + ntsUniqueIdSize;
        Datagram padding = {0x7F, 0x00, 0x0B, 0xBC}; // type, then 4 + 3000
        padding.resize(4 + 3000, 0);
        forged.insert(forged.begin() + std::ptrdiff_t(authenticatorAt), padding.begin(),
                      padding.end());
        iovec data{forged.data(), forged.size()};
        std::vector<mmsghdr> batch(32);
        for (mmsghdr& message : batch)
            message.msg_hdr = msghdr{&client, size, &data, 1, nullptr, 0, 0};
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * timeoutMs);
        while (!stop && std::chrono::steady_clock::now() < until)
            ::sendmmsg(socket, batch.data(), unsigned(batch.size()), 0);
    });
    const auto start = std::chrono::steady_clock::now();
    const sys::Result queried = Query();
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    flood.join();
    ::close(socket);
    EXPECT_EQ(err::invalidData, queried.error());
    EXPECT_GE(took, std::chrono::milliseconds(timeoutMs));
    EXPECT_LT(took, std::chrono::milliseconds(timeoutMs + 1500));
}

} // namespace
