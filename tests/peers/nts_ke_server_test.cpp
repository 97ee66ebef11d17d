// The NTS key exchange against a server of the test's own, for what chronyd never sends:
// answers cut short, refusing, malformed, oversized or in many small records, silence after the
// handshake, no ALPN ntske/1, no TLS 1.3; and an NTS Kiss-o'-Death from the NTP server.
#include "child_process.h"
#include "done.h"
#include "nts_ke_records.h"
#include "nts_reply.h"
#include "scripted_ke_server.h"
#include "scripted_server.h"
#include "test_certificates.h"
#include "test_name_server.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

using namespace ke_records;
using Clock = std::chrono::steady_clock;

const std::string keHost = "127.0.4.1";

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

const Bytes padding = Record(0x4001, Bytes(6000, 0)); // unknown, not critical

class NtsKeServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>(std::vector<std::string>{keHost});
    }
    static void TearDownTestSuite() { certificates.reset(); }
    void SetUp() override {
        ASSERT_EQ("", certificates->Error());
        ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
    }

    static NtsKeServer Server() {
        return {std::wstring(keHost.begin(), keHost.end()), ntsKePort, certificates->CaFile()};
    }

    static inline std::unique_ptr<TestCertificates> certificates;
};

// chronex-sync's runs that fail with 13 against the key exchange of keHost, trusting caFile, with
// a time limit of 2 s, and what each prints on standard error: the query its failure
// (queryFailure: its beginning, or all of it), the synchronisation its status line and the
// number's words (without the right to set the clock, as ever).
struct FailedRun {
    std::vector<std::string> args; // the program first
    std::string out;
    std::string err;
};

std::vector<FailedRun> QueryAndSynchronisation(const std::string& caFile,
                                               const std::string& queryFailure) {
    const std::vector<std::string> nts = {"--nts", "--ca-file", caFile, "--timeout", "2"};
    std::vector<FailedRun> runs = {
        {{CHRONEX_SYNC_PROGRAM, "--query", keHost}, "", queryFailure},
        {{CHRONEX_SYNC_PROGRAM, keHost},
         "",
         "Failed to retreive time from NTP server, GetLastError returned 13\n"
         "(the reply was not a valid answer)\n"},
    };
    for (FailedRun& run : runs)
        run.args.insert(run.args.end(), nts.begin(), nts.end());
    return runs;
}

TEST_F(NtsKeServerTest, AnswerInManySmallRecordsIsTaken) {
    const Bytes answer = Join({protocol, aead, cookie, Record(5, {1, 2, 3, 4}),
                               Record(6, Text("127.0.4.9")), Record(0x8007, {0, 124}), end});
    ScriptedKeServer server(keHost, certificates->Server(), {answer, 1});
    ASSERT_TRUE(server.Listening());

    NtsKeAgreement agreement;
    NtsKeys keys;
    std::string subject;
    ASSERT_TRUE(Done(NtsKeyExchange(Server(), 5000, agreement, keys, subject)));
    EXPECT_EQ(NtsKeRequest(), server.Request());
    EXPECT_EQ((std::vector<SecretBytes>{SecretBytes(100, 0xC0), {1, 2, 3, 4}}), agreement.cookies);
    EXPECT_EQ("127.0.4.9", agreement.server);
    EXPECT_EQ(124, agreement.port);
    EXPECT_EQ("/CN=localhost", subject);
    // The keys both ends export, each direction its own.
    EXPECT_EQ(server.Keys().c2s, keys.c2s);
    EXPECT_EQ(server.Keys().s2c, keys.s2c);
    EXPECT_NE(keys.c2s, keys.s2c);
}

TEST_F(NtsKeServerTest, EachRefusalCarriesItsNumberInTime) {
    constexpr std::uint32_t refused = 13;
    constexpr std::uint32_t timedOut = 10060;
    const Bytes valid = Join({protocol, aead, cookie, end});
    // asked: the client got as far as its request, so that the refusal is the answer's, not the
    // handshake's.
    const struct {
        const char* name;
        KeScript script;
        sys::Error error;
        bool asked;
    } cases[] = {
        {"cut off before the End of Message", {Join({protocol, aead, cookie})}, refused, true},
        {"cut off within a record", {Bytes(valid.begin(), valid.end() - 9)}, refused, true},
        {"an Error record",
         {Join({protocol, aead, cookie, Record(0x8002, {0, 2}), end})},
         refused,
         true},
        {"an unknown critical record",
         {Join({protocol, aead, cookie, Record(0x8123, {}), end})},
         refused,
         true},
        {"no cookie", {Join({protocol, aead, end})}, refused, true},
        {"another AEAD", {Join({protocol, Record(0x8004, {0, 30}), cookie, end})}, refused, true},
        {"over 16 KiB",
         {Join({protocol, aead, cookie, padding, padding, padding, end})},
         refused,
         true},
        {"silent after the handshake", {.answer = {}, .silent = true}, timedOut, true},
        {"no ALPN", {.answer = valid, .protocol = ""}, refused, false},
        {"ALPN other than offered", {.answer = valid, .protocol = "http/1.1"}, refused, false},
        {"TLS 1.2 at the most", {.answer = valid, .tls12Only = true}, refused, false},
        // The client's next writes meet a closed connection: EPIPE, never SIGPIPE.
        {"closed after the server's flight",
         {.answer = {}, .closeAfterFlight = true},
         refused,
         false},
    };
    // Short enough for the silent server, long enough for a handshake on a busy machine.
    constexpr std::uint32_t timeoutMs = 3000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedKeServer server(keHost, certificates->Server(), c.script);
        ASSERT_TRUE(server.Listening());
        NtsKeAgreement agreement;
        NtsKeys keys;
        std::string subject;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(c.error, NtsKeyExchange(Server(), timeoutMs, agreement, keys, subject).error());
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(timeoutMs + 2000));
        EXPECT_EQ(c.asked ? NtsKeRequest() : Bytes(), server.Request());
    }
}

// The certificate must name the host in its subjectAltName, a wildcard only as a whole label:
// a wildcard within a label, or a common name alone, is another host's.
TEST_F(NtsKeServerTest, OnlyTheSubjectAltNameNamesTheHost) {
    const Bytes valid = Join({protocol, aead, cookie, end});
    const struct {
        const char* certificate;
        sys::Error error;
    } cases[] = {
        {"wildcard.pem", err::none},                     // *.nts.test
        {"partial-wildcard.pem", err::certNameMismatch}, // f*.nts.test
        {"subject-only.pem", err::certNameMismatch},     // CN=foo.nts.test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certificate);
        ScriptedKeServer server(keHost, certificates->Server(c.certificate), {valid});
        ASSERT_TRUE(server.Listening());
        // The name as given, the address as a lookup of it would have found it.
        const NtsKeServer named{.host = L"foo.nts.test",
                                .extraTrustFile = certificates->CaFile(),
                                .addresses = {sys::IPv4Address(::inet_addr(keHost.c_str()))}};
        NtsKeAgreement agreement;
        NtsKeys keys;
        std::string subject;
        EXPECT_EQ(c.error, NtsKeyExchange(named, 5000, agreement, keys, subject).error());
    }
}

// A name typed with the root's dot ("foo.nts.test.") is the host of a certificate for *.nts.test:
// the dot is dropped before the lookup, SNI and the name check, also before a port.
TEST_F(NtsKeServerTest, TheRootsDotEndingANameIsDroppedBeforeTheNameCheck) {
    const TestNameServer names("127.0.4.53", {{"foo.nts.test", {keHost}}});
    ASSERT_TRUE(names.Listening());
    ScriptedKeServer ke(keHost, certificates->Server("wildcard.pem"),
                        {Join({protocol, aead, cookie, end})});
    ASSERT_TRUE(ke.Listening());
    ScriptedServer ntp(keHost, [&ke](const Datagram& request) {
        return std::optional<Datagram>(NtsServerReply(request, ke.Keys()));
    });
    const std::string ca = certificates->CaFile();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string beginning; // of standard output, or of standard error for a failure
    } runs[] = {
        {{"--query", "foo.nts.test."}, 0, "server foo.nts.test\nstratum "},
        {{"--query", "foo.nts.test.:4460"}, 0, "server foo.nts.test.:4460\nstratum "},
        // The exchange done, the clock is not set without the right.
        {{"foo.nts.test."}, 1, "Failed to set the local time"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args.back());
        std::vector<std::string> args = {CHRONEX_SYNC_PROGRAM, "--nts", "--ca-file", ca};
        args.insert(args.end(), run.args.begin(), run.args.end());
        const ProcessResult r = names.Run(args);
        EXPECT_EQ(run.status, r.exitStatus) << r.err;
        const std::string& said = run.status == 0 ? r.out : r.err;
        EXPECT_EQ(run.beginning, said.substr(0, run.beginning.size())) << said;
        EXPECT_EQ("", run.status == 0 ? r.err : r.out);
    }
    EXPECT_EQ(3u, names.Queries("foo.nts.test"));
}

// An NTS NAK carries no Authenticator, so anyone could send one: the client waits for an
// authenticated reply to its time limit, then refuses the exchange, and never asks for plain
// time instead.
TEST_F(NtsKeServerTest, AnNtsNakIsRefusedWithoutFallingBackToPlainTime) {
    // The key exchange sends the NTP exchange to 127.0.4.9; plain time from the key exchange's
    // host would be there for the taking.
    const Bytes answer = Join({protocol, aead, cookie, Record(6, Text("127.0.4.9")), end});
    ScriptedKeServer ke(keHost, certificates->Server(), {answer});
    ScriptedServer kiss("127.0.4.9",
                        [](const Datagram& request) { return std::optional(NtsNak(request)); });
    ScriptedServer plain(keHost, Answer);
    ASSERT_TRUE(ke.Listening());
    for (const FailedRun& run : QueryAndSynchronisation(
             certificates->CaFile(), "Query of 127.0.4.1 failed with error 13 ")) {
        SCOPED_TRACE(run.args[1]);
        const Clock::time_point start = Clock::now();
        const ProcessResult r = RunProgram(run.args);
        EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(1, r.exitStatus);
        EXPECT_EQ(run.out, r.out);
        EXPECT_EQ(run.err, r.err.substr(0, run.err.size())) << r.err;
    }
    EXPECT_EQ(2u, kiss.Requests().size());
    EXPECT_EQ(0u, plain.Requests().size());
}

// A server (or anyone on the path) that sends the server's handshake flight and then closes
// the connection before the client's Finished: every program's key exchange fails with its
// number within the time limit, and no write to the closed connection ends the program
// (SIGPIPE, status 141). The programs start with SIGPIPE at its default, as from a shell.
TEST_F(NtsKeServerTest, AServerThatClosesAfterItsFlightFailsTheKeyExchangeOfEachProgram) {
    ScriptedKeServer server(keHost, certificates->Server(),
                            {.answer = {}, .closeAfterFlight = true});
    ASSERT_TRUE(server.Listening());
    for (const FailedRun& run : QueryAndSynchronisation(
             certificates->CaFile(),
             "Query of 127.0.4.1 failed with error 13 (the reply was not a valid answer).\n")) {
        SCOPED_TRACE(run.args[1]);
        // Five runs each: whether the client's write meets the close is a race, which the
        // program without the fix lost in 10 runs of 10.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const Clock::time_point start = Clock::now();
            const ProcessResult r = RunProgram(run.args);
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
            EXPECT_EQ(1, r.exitStatus) << "141: ended by SIGPIPE";
            EXPECT_EQ(run.out, r.out);
            EXPECT_EQ(run.err, r.err); // whole
        }
    }
}

} // namespace

// A key exchange over IPv4 may name an NTP server of IPv6: its record's address (RFC 4291's
// text, no brackets), or a name whose only address is IPv6. The authenticated exchange goes
// there, and --json says where.
TEST_F(NtsKeServerTest, TheServerRecordMayNameAnIPv6Server) {
    const TestNameServer names("127.0.4.53", {{"six.nts.test", {"::1"}}});
    ASSERT_TRUE(names.Listening());
    for (const char* named : {"::1", "0:0::1", "six.nts.test"}) {
        SCOPED_TRACE(named);
        ScriptedKeServer ke(keHost, certificates->Server(),
                            {Join({protocol, aead, cookie, Record(6, Text(named)), end})});
        ASSERT_TRUE(ke.Listening());
        std::optional<ScriptedServer> ntp;
        try {
            ntp.emplace("::1", [&ke](const Datagram& request) {
                return std::optional<Datagram>(NtsServerReply(request, ke.Keys()));
            });
        } catch (const std::runtime_error& e) {
            GTEST_SKIP() << "no IPv6 loopback to serve on: " << e.what();
        }
        const ProcessResult r = names.Run({CHRONEX_SYNC_PROGRAM, "--nts", "--query", keHost,
                                           "--json", "--ca-file", certificates->CaFile()});
        EXPECT_EQ(0, r.exitStatus) << r.err;
        EXPECT_NE(std::string::npos, r.out.find("\"address\":\"::1\",")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("\"authenticated\":true")) << r.out;
        EXPECT_EQ(1u, ntp->Requests().size());
    }
}
