// Time authenticated by NTS against chronyd serving NTS with certificates of a test CA made for
// the run: chronex-sync's answers and failures, and the client refusing every reply that is not
// exactly what the server sent.
#include "child_process.h"
#include "chrony_server.h"
#include "done.h"
#include "nts_reply.h"
#include "scripted_server.h"
#include "silent_tcp_server.h"
#include "sntp/packet.h"
#include "test_certificates.h"
#include "tls/nts_query.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// err::certUntrustedRoot, err::certNameMismatch and err::certExpired as the texts print them.
const std::string untrusted = "-2146762487";
const std::string otherName = "-2146762481";
const std::string expired = "-2146762495";

class NtsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>(
            std::vector<std::string>{"127.0.3.1", "127.0.0.1", "127.0.3.3"});
    }
    static void TearDownTestSuite() { certificates.reset(); }
    void SetUp() override {
        ASSERT_EQ("", certificates->Error());
        ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
    }

    static NtsCertificate Certificate(const std::string& name) {
        return certificates->Server(name);
    }
    static std::string CaFile() { return certificates->CaFile(); }

    // chronex-sync, never with the right to set the clock.
    static ProcessResult ChronexSync(std::vector<std::string> args) {
        args.insert(args.begin(), CHRONEX_SYNC_PROGRAM);
        return RunProgram(args);
    }

    static inline std::unique_ptr<TestCertificates> certificates;
};

TEST_F(NtsTest, AQueryAndASynchronisationAreAuthenticated) {
    ChronyServer chrony("127.0.3.1", "", Certificate("server.pem"));
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();

    const ProcessResult text =
        ChronexSync({"--query", "127.0.3.1", "--nts", "--ca-file", CaFile()});
    EXPECT_EQ(0, text.exitStatus) << text.err;
    EXPECT_NE(std::string::npos, text.out.find("\nstratum 8\n")) << text.out;
    EXPECT_NE(std::string::npos, text.out.find("\nauthenticated yes\ncertificate /CN=localhost\n"))
        << text.out;

    const ProcessResult json =
        ChronexSync({"--query", "127.0.3.1:4460", "--nts", "--ca-file", CaFile(), "--json"});
    EXPECT_EQ(0, json.exitStatus) << json.err;
    EXPECT_NE(std::string::npos,
              json.out.find(",\"authenticated\":true,\"certificate\":\"/CN=localhost\"}\n"))
        << json.out;

    // Without the right to set the clock, as every test runs it.
    const ProcessResult set = ChronexSync({"127.0.3.1", "--nts", "--ca-file", CaFile()});
    EXPECT_EQ(1, set.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              set.err);
}

// One key exchange gives chronyd's 8 cookies, one a request, and each reply brings a new one:
// the ninth and tenth samples are answered on the replies' cookies.
TEST_F(NtsTest, SamplesPastTheCookiesOfOneKeyExchange) {
    ChronyServer chrony("127.0.3.1", "", Certificate("server.pem"));
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ProcessResult r = ChronexSync({"--query", "127.0.3.1", "--nts", "--ca-file", CaFile(),
                                         "--json", "--samples=10", "--interval=0"});
    EXPECT_EQ(0, r.exitStatus) << r.err;
    std::size_t answered = 0;
    for (std::size_t at = 0; (at = r.out.find("{\"address\":\"127.0.3.1\",", at)) != r.out.npos;
         ++at)
        ++answered;
    EXPECT_EQ(10u, answered) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(",\"authenticated\":true,")) << r.out;
}

TEST_F(NtsTest, TheCertificateIsCheckedAgainstAHostName) {
    ChronyServer chrony("127.0.0.1", "", Certificate("server.pem"));
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ProcessResult r = ChronexSync({"--query", "localhost", "--nts", "--ca-file", CaFile()});
    EXPECT_EQ(0, r.exitStatus) << r.err;
}

TEST_F(NtsTest, EachFailureOfTheKeyExchangeCarriesItsNumber) {
    // The certificates name localhost, 127.0.0.1, 127.0.3.1 and 127.0.3.3 only.
    ChronyServer otherAddress("127.0.3.2", "", Certificate("server.pem"));
    ChronyServer outOfDate("127.0.3.3", "", Certificate("expired.pem"));
    ChronyServer trusted("127.0.3.1", "", Certificate("server.pem"));
    SilentTcpServer silent("127.0.3.5", ntsKePort);
    ASSERT_TRUE(otherAddress.Ready()) << otherAddress.Log();
    ASSERT_TRUE(outOfDate.Ready()) << outOfDate.Log();
    ASSERT_TRUE(trusted.Ready()) << trusted.Log();
    ASSERT_TRUE(silent.Listening());
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {"untrusted CA", {"127.0.3.1"}, untrusted},
        {"another name", {"127.0.3.2", "--ca-file", CaFile()}, otherName},
        {"expired", {"127.0.3.3", "--ca-file", CaFile()}, expired},
        {"closed port", {"127.0.3.4", "--ca-file", CaFile()}, "10061"},
        {"server that never answers", {"127.0.3.5", "--ca-file", CaFile()}, "10060"},
        {"closed port given", {"127.0.3.1:4461", "--ca-file", CaFile()}, "10061"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--nts"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = ChronexSync(args);
        EXPECT_EQ(1, r.exitStatus);
        // The status line, then its number's words in brackets, on standard error.
        const std::string line =
            "Failed to retreive time from NTP server, GetLastError returned " + c.error + "\n";
        EXPECT_EQ(line + "(", r.err.substr(0, line.size() + 1)) << r.err;
        EXPECT_EQ(")\n", r.err.substr(r.err.size() - 2)) << r.err;
        EXPECT_EQ("", r.out);
    }
}

// A key exchange with chronyd, whose cookie and keys then go with requests to a server of the
// test's own in between, which passes them on to chronyd and changes its replies.
class NtsReplyTest : public NtsTest {
protected:
    void SetUp() override {
        NtsTest::SetUp();
        ASSERT_TRUE(chrony.Ready()) << chrony.Log();
        std::string subject;
        ASSERT_TRUE(
            Done(PrepareNtsQuery({L"127.0.3.1", ntsKePort, CaFile()}, 5000, query, subject)));
        query.address = sys::IPv4Address(::inet_addr("127.0.3.9"));
        query.port = 123;
    }

    // chronyd's reply to the request.
    static Datagram Forward(const Datagram& request) {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(123);
        ::inet_pton(AF_INET, "127.0.3.1", &to.sin_addr);
        Datagram reply(4096);
        pollfd p{s, POLLIN, 0};
        ssize_t n = -1;
        if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
            ::send(s, request.data(), request.size(), 0) == ssize_t(request.size()) &&
            ::poll(&p, 1, 2000) == 1)
            n = ::recv(s, reply.data(), reply.size(), 0);
        ::close(s);
        reply.resize(n > 0 ? std::size_t(n) : 0);
        return reply;
    }

    sys::Result Query() {
        response = SNTPResponse{};
        CSNTPClient client;
        client.m_timeoutMs = timeoutMs;
        return client.QueryServerNts(query, response);
    }

    static constexpr std::uint32_t timeoutMs = 1000;

    ChronyServer chrony{"127.0.3.1", "", Certificate("server.pem")};
    NtsQuery query;
    SNTPResponse response{};
};

// Each bit of chronyd's reply flipped in turn fails the checks the client makes of every
// datagram, with that exchange's cookie and identifier. (A datagram that fails them is passed
// over, as the test below shows: the client itself would wait out its time for each.)
TEST_F(NtsReplyTest, EveryBitOfTheReplyIsAuthenticated) {
    Datagram request;
    Datagram reply;
    ScriptedServer middle("127.0.3.9", [&](const Datagram& r) {
        request = r;
        reply = Forward(r);
        return std::optional<Datagram>(reply);
    });
    ASSERT_TRUE(Done(Query())) << "the reply as chronyd sent it";
    ASSERT_GT(reply.size(), 48u + 36u) << "no extension fields";
    const CSNTPTimestamp cookie = RequestTransmit(request);
    const NtsBytes uniqueId = NtsBytes(request).subspan(48 + 4, ntsUniqueIdSize);
    const auto counts = [&](const Datagram& d) {
        return IsValidReply(d, d.size(), cookie) && NtsReplyAuthentic(d, uniqueId, query.open);
    };
    ASSERT_TRUE(counts(reply));
    const std::size_t bits = reply.size() * 8;
    for (std::size_t flip = 0; flip < bits; ++flip) {
        Datagram flipped = reply;
        flipped[flip / 8] ^= std::uint8_t(0x80 >> flip % 8);
        ASSERT_FALSE(counts(flipped)) << "bit " << flip << " of " << bits << " flipped, yet taken";
    }
}

// Anyone can send a datagram from the server's address: none that fails to authenticate ends
// the wait for the one that does, and only when the time is up is the exchange refused.
TEST_F(NtsReplyTest, DatagramsThatDoNotAuthenticateAreWaitedPast) {
    const struct {
        const char* name;
        std::function<Datagram(const Datagram& request, const Datagram& reply)> forge;
    } forgeries[] = {
        {"an NTS NAK", [](const Datagram& request, const Datagram&) { return NtsNak(request); }},
        {"junk", [](const Datagram&, const Datagram&) { return Datagram(60, 0x5A); }},
        {"empty", [](const Datagram&, const Datagram&) { return Datagram(); }},
        {"plain time", [](const Datagram& request, const Datagram&) { return *Answer(request); }},
        {"the reply with a bit flipped",
         [](const Datagram&, const Datagram& reply) {
             Datagram forged = reply;
             forged[40] ^= 1;
             return forged;
         }},
    };
    for (const auto& f : forgeries) {
        SCOPED_TRACE(f.name);
        bool withReply = true;
        ScriptedServer middle("127.0.3.9", ScriptedServer::Scripts([&](const Datagram& request) {
                                  const Datagram reply = Forward(request);
                                  std::vector<Datagram> sent = {f.forge(request, reply)};
                                  if (withReply)
                                      sent.push_back(reply);
                                  return sent;
                              }));
        EXPECT_TRUE(Done(Query()));
        withReply = false;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(replyRefusedError, Query().error());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(timeoutMs));
        EXPECT_LT(took, std::chrono::milliseconds(timeoutMs + 1000));
    }
}

TEST_F(NtsReplyTest, AReplyWithoutItsFieldsIsRefused) {
    const struct {
        const char* name;
        std::function<void(Datagram&)> change;
    } cases[] = {
        {"plain: the header alone", [](Datagram& d) { d.resize(48); }},
        {"no Authenticator", [](Datagram& d) { d.resize(48 + 36); }},
        {"another identifier", [](Datagram& d) { d[48 + 4] ^= 1; }},
        {"a byte more", [](Datagram& d) { d.push_back(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer middle("127.0.3.9", [&c](const Datagram& request) {
            Datagram reply = Forward(request);
            c.change(reply);
            return std::optional<Datagram>(reply);
        });
        EXPECT_EQ(replyRefusedError, Query().error());
    }
}

} // namespace
