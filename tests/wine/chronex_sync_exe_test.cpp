// chronex-sync.exe, the Windows build, under Wine against real peers: chronyd, one shifted by
// a few seconds, on IPv4 addresses and on ::1, and the scripted server. The whole test runs in
// a network namespace of its own; each program runs without CAP_SYS_TIME (tests/wine/run-in-wine).
#include "child_process.h"
#include "chrony_server.h"
#include "json_addresses.h"
#include "nts_ke_records.h"
#include "nts_operators.h"
#include "nts_reply.h"
#include "private_network.h"
#include "scripted_ke_server.h"
#include "scripted_server.h"
#include "silent_tcp_server.h"
#include "tcp_listener.h"
#include "test_certificates.h"
#include "test_name_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the program prints, its Windows line ends (CR LF) made plain once checked; with a name
// server, run with it as the only one (Wine looks names up through the machine's resolver);
// with killAfterSeconds, ended then if it still runs (status 124), so that a run that would
// never end fails.
ProcessResult SyncExe(const std::vector<std::string>& args, const TestNameServer* names = nullptr,
                      int killAfterSeconds = 0) {
    std::vector<std::string> argv{CHRONEX_WINE_RUNNER, CHRONEX_WINDOWS_SYNC_PROGRAM};
    if (killAfterSeconds > 0)
        argv.insert(argv.begin(),
                    {"/usr/bin/timeout", "-k", "5", std::to_string(killAfterSeconds)});
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = names ? names->Run(argv) : RunProgram(argv);
    for (std::string* text : {&r.out, &r.err}) {
        const std::string crlf = std::regex_replace(*text, std::regex("\r\n"), "\n");
        EXPECT_EQ(std::string::npos, crlf.find('\r')) << "a bare CR";
        EXPECT_EQ(crlf.size() + std::size_t(std::count(crlf.begin(), crlf.end(), '\n')),
                  text->size())
            << "every line ends in CR LF";
        *text = crlf;
    }
    return r;
}

// A number of the report ("offset", "delay"), or a huge one where it is missing.
double FieldOf(const std::string& report, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(report, m, std::regex(name + " ([-+]?[0-9.]+)\n")))
        return 1e9;
    return std::strtod(m[1].str().c_str(), nullptr);
}

// The same of a --json answer: its first such member, the answer's own.
double JsonNumber(const std::string& json, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + name + "\":([-+]?[0-9.]+)")))
        return 1e9;
    return std::strtod(m[1].str().c_str(), nullptr);
}

// A file as a Windows program names it: Wine's drive Z: is the root directory.
std::string WindowsPath(const std::string& path) {
    return std::regex_replace("Z:" + path, std::regex("/"), "\\");
}

class ChronexSyncExeTest : public testing::Test {
protected:
    void SetUp() override {
        struct stat info {};
        ASSERT_EQ(0, ::stat(CHRONEX_WINDOWS_SYNC_PROGRAM, &info))
            << CHRONEX_WINDOWS_SYNC_PROGRAM << " is missing: build it first with "
            << "cmake --preset windows64 && cmake --build --preset windows64";
    }
};

TEST_F(ChronexSyncExeTest, QueriesGiveChronysOffset) {
    const struct {
        const char* address;
        const char* shift;
        double offset;
    } cases[] = {{"127.0.2.31", "", 0.0}, {"127.0.2.32", "+3.25s", 3.25}};
    for (const auto& c : cases) {
        ChronyServer chrony(c.address, c.shift);
        ASSERT_TRUE(chrony.Ready()) << chrony.Log();
        const ProcessResult r = SyncExe({"--query", c.address});
        EXPECT_EQ(0, r.exitStatus) << r.err;
        EXPECT_EQ(0u, r.out.find(std::string("server ") + c.address + "\nstratum 8\nleap 0\n"))
            << r.out;
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\nclock_kept_by_service (yes|no)\n$")))
            << r.out;
        // Within 5 ms, and what a slow start of Wine's adds to the round trip: the offset's
        // error is at most half of that.
        EXPECT_NEAR(c.offset, FieldOf(r.out, "offset"), 0.005 + FieldOf(r.out, "delay") / 2)
            << r.out;
    }
}

TEST_F(ChronexSyncExeTest, WithoutTheRightTheClockIsNotSet) {
    // Windows without the privilege and Wine without CAP_SYS_TIME both refuse a step of seconds.
    ChronyServer chrony("127.0.2.33", "+3.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ProcessResult r = SyncExe({"127.0.2.33"});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              r.err);
}

TEST_F(ChronexSyncExeTest, FailuresCarryTheirNumber) {
    ScriptedServer hostile("127.0.2.34", [](const Datagram& request) {
        const CSNTPTimestamp sent = RequestTransmit(request);
        Datagram reply = ServerReply(request, sent.AddSeconds(86400), sent.AddSeconds(86400));
        reply[31] ^= 1; // not quite our request's transmit time
        return reply;
    });
    ScriptedServer silent("127.0.2.35", [](const Datagram&) { return std::nullopt; });
    const struct {
        const char* server;
        int error;
    } cases[] = {{"127.0.2.34", 13}, {"a..b", 11001}, {"127.0.2.35", 10060}};
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult r = SyncExe({c.server});
        EXPECT_EQ(1, r.exitStatus) << c.server;
        // The status line, then its number's words, on standard error.
        const std::string line = "Failed to retreive time from NTP server, GetLastError returned " +
                                 std::to_string(c.error) + "\n";
        EXPECT_EQ(line + "(", r.err.substr(0, line.size() + 1)) << c.server << ": " << r.err;
        EXPECT_EQ("", r.out) << c.server;
        if (c.error == 10060) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
    }
    EXPECT_EQ(1u, hostile.Requests().size());
    EXPECT_EQ(1u, silent.Requests().size());
}

// Authenticated time against chronyd serving NTS with the certificates of a test CA made for
// the run, trusted through --ca-file alone.
class ChronexSyncExeNtsTest : public ChronexSyncExeTest {
protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>(
            std::vector<std::string>{"127.0.2.51", "127.0.2.53", "time.nts.test", "::1"});
        ASSERT_EQ("", certificates->Error());
    }
    static void TearDownTestSuite() { certificates.reset(); }

    static NtsCertificate Certificate(const std::string& name) {
        return certificates->Server(name);
    }
    // The test CA as a Windows program names it.
    static std::string CaFile() { return WindowsPath(certificates->CaFile()); }

    static inline std::unique_ptr<TestCertificates> certificates;
};

TEST_F(ChronexSyncExeNtsTest, AQueryAndASynchronisationAreAuthenticated) {
    // Shifted, so that Wine refuses the step as Windows does without the privilege (see above).
    ChronyServer chrony("127.0.2.51", "+3.25s", Certificate("server.pem"));
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();

    const ProcessResult query = SyncExe({"--nts", "--query", "127.0.2.51", "--ca-file", CaFile()});
    EXPECT_EQ(0, query.exitStatus) << query.err;
    EXPECT_EQ(0u, query.out.find("server 127.0.2.51\nstratum 8\nleap 0\n")) << query.out;
    EXPECT_NEAR(3.25, FieldOf(query.out, "offset"), 0.005 + FieldOf(query.out, "delay") / 2)
        << query.out;
    EXPECT_NE(std::string::npos, query.out.find("\nauthenticated yes\ncertificate /CN=localhost\n"))
        << query.out;

    const ProcessResult set = SyncExe({"--nts", "127.0.2.51", "--ca-file", CaFile()});
    EXPECT_EQ(1, set.exitStatus);
    EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
              "privileges.\n",
              set.err);
}

TEST_F(ChronexSyncExeNtsTest, EachFailureOfTheKeyExchangeCarriesItsNumber) {
    // The certificates name localhost, 127.0.2.51, 127.0.2.53, time.nts.test and ::1 only; the test
    // CA is in no system store, Wine's included.
    ChronyServer trusted("127.0.2.51", "", Certificate("server.pem"));
    ChronyServer otherAddress("127.0.2.52", "", Certificate("server.pem"));
    ChronyServer outOfDate("127.0.2.53", "", Certificate("expired.pem"));
    SilentTcpServer silent("127.0.2.55", 4460);
    ASSERT_TRUE(trusted.Ready()) << trusted.Log();
    ASSERT_TRUE(otherAddress.Ready()) << otherAddress.Log();
    ASSERT_TRUE(outOfDate.Ready()) << outOfDate.Log();
    ASSERT_TRUE(silent.Listening());
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        // CERT_E_UNTRUSTEDROOT, CERT_E_CN_NO_MATCH and CERT_E_EXPIRED as signed decimals.
        {"untrusted CA", {"127.0.2.51"}, "-2146762487"},
        {"another name", {"127.0.2.52", "--ca-file", CaFile()}, "-2146762481"},
        {"expired", {"127.0.2.53", "--ca-file", CaFile()}, "-2146762495"},
        {"closed port", {"127.0.2.54", "--ca-file", CaFile()}, "10061"},
        {"server that never answers", {"127.0.2.55", "--ca-file", CaFile()}, "10060"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--nts"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult r = SyncExe(args);
        EXPECT_EQ(1, r.exitStatus);
        const std::string line =
            "Failed to retreive time from NTP server, GetLastError returned " + c.error + "\n";
        EXPECT_EQ(line + "(", r.err.substr(0, line.size() + 1)) << r.err;
        EXPECT_EQ("", r.out);
        if (c.error == "10060") {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        }
    }
}

// A key exchange with the server of the test's own, whose NTP server answers under its keys.
class ScriptedNtsPeers {
public:
    ScriptedNtsPeers(const std::string& address, const NtsCertificate& certificate,
                     const std::string& tls13Ciphersuites = "")
        : m_ke(address, certificate,
               {.answer = ke_records::Join(
                    {ke_records::protocol, ke_records::aead, ke_records::cookie, ke_records::end}),
                .tls13Ciphersuites = tls13Ciphersuites}),
          m_ntp(address, [this](const Datagram& request) {
              return std::optional<Datagram>(NtsServerReply(request, m_ke.Keys()));
          }) {}

    bool Listening() const { return m_ke.Listening(); }
    std::size_t Requests() const { return m_ntp.Requests().size(); }

private:
    ScriptedKeServer m_ke;
    ScriptedServer m_ntp;
};

// TLS 1.3's third ciphersuite: a server may allow it alone.
TEST_F(ChronexSyncExeNtsTest, AServerOfChaCha20Poly1305AloneIsAuthenticated) {
    ScriptedNtsPeers server("127.0.2.51", Certificate("server.pem"),
                            "TLS_CHACHA20_POLY1305_SHA256");
    ASSERT_TRUE(server.Listening());
    const ProcessResult r = SyncExe({"--nts", "--query", "127.0.2.51", "--ca-file", CaFile()});
    EXPECT_EQ(0, r.exitStatus) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\nauthenticated yes\n")) << r.out;
    EXPECT_EQ(1u, server.Requests());
}

// A server that sends its certificate without the intermediate that signed it, which the
// certificate names by a caIssuers URL on a server that takes the connection and never answers:
// nothing is fetched, so the verdict is the untrusted one within --timeout, not a wait on that
// server. Sent with its intermediate, the same certificate is trusted.
TEST_F(ChronexSyncExeNtsTest, AMissingIntermediateIsUntrustedWithinTheTimeLimit) {
    const int issuers = ListenOnTcp("127.0.2.60", 8080); // as make-test-certificates names it
    ASSERT_GE(issuers, 0);
    const NtsCertificate alone = Certificate("behind-intermediate.pem");
    NtsCertificate whole = alone;
    whole.certificate = std::regex_replace(alone.certificate, std::regex("\\.pem$"), "-chain.pem");
    {
        std::ofstream out(whole.certificate);
        out << std::ifstream(alone.certificate).rdbuf()
            << std::ifstream(Certificate("intermediate.pem").certificate).rdbuf();
    }
    const std::string untrusted = "-2146762487";
    const struct {
        const char* what;
        NtsCertificate certificate;
        std::vector<std::string> args;
        int status;
        std::string out; // its beginning
        std::string err;
    } cases[] = {
        {"query",
         alone,
         {"--query"},
         1,
         "",
         "Query of 127.0.2.51 failed with error " + untrusted +
             " (the server's certificate is not trusted).\n"},
        {"synchronisation",
         alone,
         {},
         1,
         "",
         "Failed to retreive time from NTP server, GetLastError returned " + untrusted +
             "\n(the server's certificate is not trusted)\n"},
        {"query, the intermediate sent", whole, {"--query"}, 0, "server 127.0.2.51\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedNtsPeers server("127.0.2.51", c.certificate);
        ASSERT_TRUE(server.Listening());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"127.0.2.51", "--nts", "--ca-file", CaFile(), "--timeout", "2"});
        const auto start = std::chrono::steady_clock::now();
        const ProcessResult r = SyncExe(args, nullptr, 30);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(c.status, r.exitStatus) << r.err;
        EXPECT_EQ(0u, r.out.find(c.out)) << r.out;
        EXPECT_EQ(c.err, r.err);
        // Well before the child's backstop (near 30 s at this time limit), which a fetch that
        // waits would reach: Wine's start on a busy machine takes seconds of its own.
        EXPECT_LT(took, std::chrono::seconds(15))
            << std::chrono::duration<double>(took).count() << " s";
    }
    pollfd asked{issuers, POLLIN, 0};
    EXPECT_EQ(0, ::poll(&asked, 1, 0)) << "the issuers' server was asked";
    ::close(issuers);
}

// Two chronyd behind one name, each with cookie keys of its own, the name served in turning
// order: each run keeps to the address it found first, so its NTP requests go where its key
// exchange went, the one server that can read its cookies.
TEST_F(ChronexSyncExeNtsTest, EachRunOfANameWithTwoAddressesKeepsToOne) {
    const TestNameServer names("127.0.2.58", {{"time.nts.test", {"127.0.2.56", "127.0.2.57"}}});
    ASSERT_TRUE(names.Listening());
    ChronyServer first("127.0.2.56", "", Certificate("server.pem"));
    ChronyServer second("127.0.2.57", "", Certificate("server.pem"));
    ASSERT_TRUE(first.Ready()) << first.Log();
    ASSERT_TRUE(second.Ready()) << second.Log();
    const struct {
        const char* what;
        std::vector<std::string> samples;
        std::size_t answers; // the answer's address, then each sample's
    } cases[] = {
        {"single query", {}, 1},
        {"single query again", {}, 1},
        {"single query once more", {}, 1},
        {"four samples", {"--samples", "4", "--interval", "0"}, 5},
    };
    std::set<std::string> asked;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--nts",         "--json",    "--query",
                                         "time.nts.test", "--ca-file", CaFile()};
        args.insert(args.end(), c.samples.begin(), c.samples.end());
        const ProcessResult r = SyncExe(args, &names);
        EXPECT_EQ(0, r.exitStatus) << r.err;
        EXPECT_NE(std::string::npos, r.out.find(",\"authenticated\":true,")) << r.out;
        const std::vector<std::string> addresses = JsonAddresses(r.out);
        ASSERT_EQ(c.answers, addresses.size()) << r.out;
        EXPECT_EQ(1u, std::set<std::string>(addresses.begin(), addresses.end()).size()) << r.out;
        asked.insert(addresses.front());
    }
    // The name server turned the order, so both servers had their turn.
    EXPECT_EQ((std::set<std::string>{"127.0.2.56", "127.0.2.57"}), asked);
    EXPECT_EQ(4u, names.Queries("time.nts.test"));
}

// The test CA in the Windows user's certificate stores, as certmgr.msc keeps them in the
// registry: a serialised certificate (property 32, the certificate itself) under its SHA-1
// thumbprint, with purposes (property 9, an enhanced key usage list) when the user restricted
// them. ROOT trusts it; Disallowed distrusts it, whatever else trusts it.
class UserCertificateStores {
public:
    explicit UserCertificateStores(const std::string& caFile) {
        const ProcessResult der = RunProgram({"/bin/sh", "-c",
                                              "openssl x509 -in \"$0\" -outform DER | od -An "
                                              "-v -tx1 | tr -d ' \\n'",
                                              caFile});
        const ProcessResult thumbprint =
            RunProgram({"/bin/sh", "-c",
                        "openssl x509 -in \"$0\" -noout -fingerprint -sha1 | "
                        "sed 's/.*=//; s/://g'",
                        caFile});
        m_certificate = der.out;
        m_thumbprint = thumbprint.out.substr(0, thumbprint.out.find('\n'));
    }
    ~UserCertificateStores() {
        for (const char* store : {"Root", "Disallowed"})
            Take(store);
    }

    // In the store, for every purpose or for client authentication alone.
    bool Put(const std::string& store, bool serversToo = true) {
        std::string blob;
        if (!serversToo)
            blob += Property(9, "300a06082b06010505070302");
        blob += Property(32, m_certificate);
        return Reg({"add", Key(store), "/v", "Blob", "/t", "REG_BINARY", "/d", blob, "/f"}) == 0;
    }
    void Take(const std::string& store) { Reg({"delete", Key(store), "/f"}); }

private:
    std::string Key(const std::string& store) const {
        return "HKCU\\Software\\Microsoft\\SystemCertificates\\" + store + "\\Certificates\\" +
               m_thumbprint;
    }
    // A property: its number, 1, its length, all three 32 bits little-endian, then its data.
    static std::string Property(unsigned number, const std::string& hex) {
        std::string header;
        for (const unsigned word : {number, 1u, unsigned(hex.size() / 2)}) {
            char bytes[9];
            std::snprintf(bytes, sizeof bytes, "%02x%02x%02x%02x", word & 0xff, word >> 8 & 0xff,
                          word >> 16 & 0xff, word >> 24);
            header += bytes;
        }
        return header + hex;
    }
    static int Reg(std::vector<std::string> args) {
        args.insert(args.begin(), {CHRONEX_WINE_RUNNER, "reg"});
        return RunProgram(args).exitStatus;
    }

    std::string m_certificate;
    std::string m_thumbprint;
};

// Windows' chain engine judges: what the user's stores trust and distrust, the purposes, and
// the address the certificate names. (Wine's engine ignores Disallowed and the purposes; the
// judge reads both from the stores itself.)
TEST_F(ChronexSyncExeNtsTest, TheUsersStoresDecide) {
    ChronyServer chrony("127.0.2.51", "", Certificate("server.pem"));
    ChronyServer otherAddress("127.0.2.52", "", Certificate("server.pem"));
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    ASSERT_TRUE(otherAddress.Ready()) << otherAddress.Log();
    UserCertificateStores stores(certificates->CaFile());
    const struct {
        const char* name;
        bool root;
        bool serversToo;
        bool disallowed;
        std::vector<std::string> args;
        std::string error; // "" for success
    } cases[] = {
        // No --ca-file: the stores alone decide.
        {"trusted by the user", true, true, false, {"127.0.2.51"}, ""},
        {"trusted for client authentication alone",
         true,
         false,
         false,
         {"127.0.2.51"},
         "-2146762487 (the server's certificate is not trusted)"},
        {"trusted, for another address",
         true,
         true,
         false,
         {"127.0.2.52"},
         "-2146762481 (the server's certificate names another host)"},
        {"trusted and distrusted",
         true,
         true,
         true,
         {"127.0.2.51"},
         "-2146762487 (the server's certificate is not trusted)"},
        // The file adds an anchor, never over Disallowed.
        {"distrusted, and in --ca-file",
         false,
         true,
         true,
         {"127.0.2.51", "--ca-file", CaFile()},
         "-2146762487 (the server's certificate is not trusted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root)
            ASSERT_TRUE(stores.Put("Root", c.serversToo));
        else
            stores.Take("Root");
        if (c.disallowed)
            ASSERT_TRUE(stores.Put("Disallowed"));
        else
            stores.Take("Disallowed");
        std::vector<std::string> args = {"--nts", "--query"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = SyncExe(args);
        EXPECT_EQ(c.error.empty() ? 0 : 1, r.exitStatus);
        EXPECT_EQ(c.error.empty()
                      ? ""
                      : "Query of " + c.args.front() + " failed with error " + c.error + ".\n",
                  r.err);
        EXPECT_EQ(c.error.empty(), r.out.find("\nauthenticated yes\n") != std::string::npos)
            << r.out;
    }
}

TEST_F(ChronexSyncExeTest, CommandLineAsOnLinux) {
    const ProcessResult version = SyncExe({"--version"});
    EXPECT_EQ(0, version.exitStatus);
    EXPECT_EQ("chronex-sync 1.0.0.1\n", version.out);
    const ProcessResult native = RunProgram({CHRONEX_SYNC_PROGRAM, "--help"});
    const ProcessResult help = SyncExe({"--help"});
    EXPECT_EQ(0, help.exitStatus);
    EXPECT_EQ(native.out, help.out);
    // Windows' own tools take "/?" for their help; no server is the usage and nothing sent.
    for (const char* asked : {"/?", "-?"}) {
        const ProcessResult question = SyncExe({asked});
        EXPECT_EQ(0, question.exitStatus) << asked;
        EXPECT_EQ(native.out, question.out) << asked;
    }
    const ProcessResult none = SyncExe({});
    EXPECT_EQ(2, none.exitStatus);
    EXPECT_EQ(native.out, none.err);
    const ProcessResult empty = SyncExe({" "});
    EXPECT_EQ(2, empty.exitStatus);
    EXPECT_EQ("chronex-sync: Please enter the SNTP server name.\n"
              "Try 'chronex-sync --help' for more information.\n",
              empty.err);
    EXPECT_EQ(2, SyncExe({"a", "b"}).exitStatus);
}

// Several samples, their requests spaced by the program's own waits, Windows' clock and timer.
TEST_F(ChronexSyncExeTest, SamplesAsOnLinux) {
    ChronyServer chrony("127.0.2.36", "+3.25s");
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = SyncExe({"--query", "127.0.2.36", "--samples=3", "--interval=0.3"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_EQ(0, r.exitStatus) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\nsamples 3 of 3 answered\n")) << r.out;
    EXPECT_NEAR(3.25, FieldOf(r.out, "offset"), 0.005 + FieldOf(r.out, "delay") / 2) << r.out;
}

// A clock 200 days behind the servers (Wine's clock is the machine's): the chain is judged again
// at the server's own time, and two witnesses of --witness must agree, as on Linux.
TEST_F(ChronexSyncExeTest, AFarOffClockIsCheckedByWitnessesAsOnLinux) {
    const std::int64_t ahead = 200 * 86400;
    const NtsOperators servers(
        {{"127.0.42.51", ahead}, {"127.0.42.52", ahead}, {"127.0.42.53", ahead}});
    ASSERT_EQ("", servers.Error());
    const std::string caFile = WindowsPath(servers.CaFile());
    const struct {
        const char* what;
        const char* otherWitness;
        int status;
    } cases[] = {
        {"two witnesses agree", "127.0.42.53", 0},
        {"one witness answers", "127.0.42.59", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult r = SyncExe({"--nts", "--query", "127.0.42.51", "--ca-file", caFile,
                                         "--witness", "127.0.42.52", "--witness", c.otherWitness});
        EXPECT_EQ(c.status, r.exitStatus) << r.err;
        if (c.status == 0) {
            EXPECT_NE(std::string::npos, r.out.find("\ncertificate /CN=localhost\nwitnesses 2\n"))
                << r.out;
            EXPECT_NEAR(double(ahead), FieldOf(r.out, "offset"),
                        0.005 + FieldOf(r.out, "delay") / 2);
        } else {
            EXPECT_EQ("Query of 127.0.42.51 failed with error -2146762495 (the server's "
                      "certificate is expired or not yet valid, or this clock is far off).\n",
                      r.err);
        }
    }
}

// Empty where ::1 can be bound in the test's network; else why not, for GTEST_SKIP.
std::string WhyNoIPv6Loopback() {
    const int s = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return "IPv6 is off in this kernel (no IPv6 socket)";
    sockaddr_in6 where{};
    where.sin6_family = AF_INET6;
    where.sin6_addr = in6addr_loopback;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    const std::string why = bound ? "" : std::strerror(errno);
    ::close(s);
    return bound ? "" : "IPv6 is off: ::1 cannot be bound in the test's network (" + why + ")";
}

// chronex-sync.exe over IPv6 to chronyd on ::1, whose certificate names it (IP:::1).
class ChronexSyncExeIPv6Test : public ChronexSyncExeNtsTest {
protected:
    void SetUp() override {
        ChronexSyncExeNtsTest::SetUp();
        if (const std::string why = WhyNoIPv6Loopback(); !why.empty())
            GTEST_SKIP() << why;
    }

    // The arguments of a query of the server, authenticated by the test CA or not, its answer
    // in JSON or not.
    static std::vector<std::string> Query(const std::string& server, bool nts, bool json) {
        std::vector<std::string> args = {"--query", server};
        if (nts)
            args.insert(args.end(), {"--nts", "--ca-file", CaFile()});
        if (json)
            args.push_back("--json");
        return args;
    }
};

// ::1 typed bare or in brackets, with the key exchange's port too. Shifted, so that Wine
// refuses the step as Windows does without the privilege (see WithoutTheRightTheClockIsNotSet):
// that failure comes only after an exchange that worked.
TEST_F(ChronexSyncExeIPv6Test, IPv6LoopbackIsQueriedAndSynchronisedWith) {
    ChronyServer chrony("::1", "+3.25s", Certificate("server.pem"));
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const struct {
        const char* server;
        bool nts;
        bool json;
    } cases[] = {
        {"::1", false, false}, {"[::1]", false, false},     {"::1", false, true},
        {"::1", true, false},  {"[::1]:4460", true, false}, {"[::1]:4460", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + (c.nts ? " --nts" : "") + (c.json ? " --json" : ""));
        const ProcessResult r = SyncExe(Query(c.server, c.nts, c.json));
        EXPECT_EQ(0, r.exitStatus) << r.err;
        const std::string server = c.server;
        if (c.json) {
            EXPECT_EQ(0u, r.out.find("{\"server\":\"" + server +
                                     "\",\"address\":\"::1\",\"stratum\":8,\"leap\":0,"))
                << r.out;
            EXPECT_NEAR(3.25, JsonNumber(r.out, "offset"), 0.005 + JsonNumber(r.out, "delay") / 2)
                << r.out;
            EXPECT_EQ(c.nts, r.out.find(",\"authenticated\":true,") != std::string::npos) << r.out;
        } else {
            EXPECT_EQ(0u, r.out.find("server " + server + "\nstratum 8\nleap 0\n")) << r.out;
            EXPECT_NEAR(3.25, FieldOf(r.out, "offset"), 0.005 + FieldOf(r.out, "delay") / 2)
                << r.out;
            EXPECT_EQ(c.nts, r.out.find("\nauthenticated yes\ncertificate /CN=localhost\n") !=
                                 std::string::npos)
                << r.out;
        }
    }
    for (const auto& args : {std::vector<std::string>{"::1"},
                             std::vector<std::string>{"--nts", "[::1]", "--ca-file", CaFile()}}) {
        SCOPED_TRACE(args[0]);
        const ProcessResult set = SyncExe(args);
        EXPECT_EQ(1, set.exitStatus);
        EXPECT_EQ("Failed to set the local time, please try to run the program with Administrator "
                  "privileges.\n",
                  set.err);
    }
}

// An address is matched by the certificate's IP names alone, all sixteen bytes of an IPv6 one:
// a certificate for ::2 and localhost (a DNS name) does not pass for ::1.
TEST_F(ChronexSyncExeIPv6Test, ACertificateForAnotherIPv6AddressNamesAnotherHost) {
    const TestCertificates other({"::2"});
    ASSERT_EQ("", other.Error());
    ChronyServer chrony("::1", "", other.Server());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    const ProcessResult r =
        SyncExe({"--nts", "--query", "::1", "--ca-file", WindowsPath(other.CaFile())});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("Query of ::1 failed with error -2146762481 (the server's certificate names another "
              "host).\n",
              r.err);
}

// A name of the tests' name server, with one server of each family: the IPv4 one 5 s ahead,
// so that the offset tells which was asked. IPv4 first where the name has both, whatever order
// the resolver gives them in (Wine's getaddrinfo gives ::1 first, as RFC 6724's precedence
// does on Windows too); the IPv6 one where the name has no IPv4 address. Each run keeps to that
// address, its NTP requests where its key exchange went.
TEST_F(ChronexSyncExeIPv6Test, ANameIsAskedOverIPv4FirstAndOverIPv6WithoutAnIPv4Address) {
    ChronyServer four("127.0.2.41", "+5s", Certificate("server.pem"));
    ChronyServer six("::1", "", Certificate("server.pem"));
    ASSERT_TRUE(four.Ready()) << four.Log();
    ASSERT_TRUE(six.Ready()) << six.Log();
    const struct {
        const char* what;
        std::vector<std::string> addresses;
        bool nts;
        std::string address; // the one asked
        double offset;
    } cases[] = {
        {"IPv6 alone", {"::1"}, false, "::1", 0.0},
        {"IPv6 alone, NTS", {"::1"}, true, "::1", 0.0},
        {"both", {"127.0.2.41", "::1"}, false, "127.0.2.41", 5.0},
        {"both, NTS", {"127.0.2.41", "::1"}, true, "127.0.2.41", 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TestNameServer names("127.0.2.40", {{"time.nts.test", c.addresses}});
        ASSERT_TRUE(names.Listening());
        const ProcessResult r = SyncExe(Query("time.nts.test", c.nts, true), &names);
        EXPECT_EQ(0, r.exitStatus) << r.err;
        EXPECT_EQ(0u,
                  r.out.find("{\"server\":\"time.nts.test\",\"address\":\"" + c.address + "\","))
            << r.out;
        EXPECT_NEAR(c.offset, JsonNumber(r.out, "offset"), 0.005 + JsonNumber(r.out, "delay") / 2)
            << r.out;
        EXPECT_EQ(c.nts, r.out.find(",\"authenticated\":true,") != std::string::npos) << r.out;
        EXPECT_GE(names.AaaaQueries("time.nts.test"), 1u) << "IPv6 addresses were not asked for";
    }
}

// In a network of IPv6 alone, every IPv4 address fails at once for want of a route (10051, as
// on Windows): a name's IPv6 address is asked next. Where that fails too (the key exchange's
// port closed), the failure is the first address's.
TEST_F(ChronexSyncExeIPv6Test, WithoutAnIPv4RouteANameIsAskedOverIPv6) {
    std::string why;
    if (!EnterPrivateNetwork(false, why))
        GTEST_SKIP() << why;
    const TestNameServer names("::1", {{"time.nts.test", {"127.0.2.41", "::1"}}});
    ASSERT_TRUE(names.Listening());
    const ProcessResult refused = SyncExe(Query("time.nts.test", true, false), &names);
    EXPECT_EQ(1, refused.exitStatus);
    EXPECT_EQ("Query of time.nts.test failed with error 10051 (network unreachable).\n",
              refused.err);

    ChronyServer chrony("::1", "+3.25s", Certificate("server.pem"));
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    for (const bool nts : {false, true}) {
        SCOPED_TRACE(nts ? "NTS" : "SNTP");
        const ProcessResult r = SyncExe(Query("time.nts.test", nts, true), &names);
        EXPECT_EQ(0, r.exitStatus) << r.err;
        EXPECT_EQ(0u, r.out.find("{\"server\":\"time.nts.test\",\"address\":\"::1\",")) << r.out;
        EXPECT_NEAR(3.25, JsonNumber(r.out, "offset"), 0.005 + JsonNumber(r.out, "delay") / 2)
            << r.out;
        EXPECT_EQ(nts, r.out.find(",\"authenticated\":true,") != std::string::npos) << r.out;
    }
}

} // namespace
