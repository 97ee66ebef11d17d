// chronex-sync --nts --ca-file: a file that cannot be read, that is not a regular file, or that
// is not PEM certificates, is a command-line error before any connection; certificates that will
// do are taken.
#include "child_process.h"
#include "chrony_server.h"
#include "sntp/nts_ke.h"
#include "tcp_listener.h"
#include "test_certificates.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sstream>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChronexSyncCaFileTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = std::make_unique<TestCertificates>(std::vector<std::string>{"127.0.2.22"});
    }
    static void TearDownTestSuite() { certificates.reset(); }
    void SetUp() override { ASSERT_EQ("", certificates->Error()); }

    // A file of the given text beside the test's certificates, which are removed with it.
    static std::string Written(const std::string& name, const std::string& text) {
        const std::string path = Folder() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Folder() {
        const std::string ca = certificates->CaFile();
        return ca.substr(0, ca.rfind('/'));
    }

    // chronex-sync, never with the right to set the clock.
    static ProcessResult ChronexSync(std::vector<std::string> args) {
        args.insert(args.begin(), CHRONEX_SYNC_PROGRAM);
        return RunProgram(args);
    }

    static inline std::unique_ptr<TestCertificates> certificates;
};

TEST_F(ChronexSyncCaFileTest, AFileThatWillNotDoIsRefusedBeforeAnyConnection) {
    // Where the key exchange would go: anything that connects waits here.
    const int listener = ListenOnTcp("127.0.2.21", ntsKePort);
    ASSERT_GE(listener, 0);

    const std::string ca = Read(certificates->CaFile());
    const std::size_t body = ca.find('\n') + 1; // the base64 after the BEGIN line
    const std::size_t end = ca.find("-----END");
    ASSERT_NE(std::string::npos, end) << ca;
    std::string badCharacter = ca;
    badCharacter[body + 70] = '!';
    // Whole lines of base64 left out: the certificate's DER is cut short.
    const std::string cutShort = ca.substr(0, body) + ca.substr(body + 65 * 3);
    const std::string noEnd = ca.substr(0, end);
    const std::string folder = Folder();
    const std::string notPem = "' is not a file of PEM certificates";
    const struct {
        const char* name;
        std::string file;
        std::string reason;
    } cases[] = {
        {"missing", "/nonexistent/ca.pem",
         "cannot read '/nonexistent/ca.pem': No such file or directory"},
        {"a folder", folder, "cannot read '" + folder + "': Is a directory"},
        {"empty", Written("empty.pem", ""), "'" + folder + "/empty.pem" + notPem},
        {"text", Written("text.pem", "not a certificate\n"), "'" + folder + "/text.pem" + notPem},
        {"no PEM character", Written("character.pem", badCharacter),
         "'" + folder + "/character.pem" + notPem},
        {"cut short", Written("short.pem", cutShort), "'" + folder + "/short.pem" + notPem},
        {"no end line", Written("no-end.pem", noEnd), "'" + folder + "/no-end.pem" + notPem},
        // As OpenSSL loads the file: all or nothing.
        {"a good one, then a bad one", Written("mixed.pem", ca + cutShort),
         "'" + folder + "/mixed.pem" + notPem},
        {"a key alone", certificates->Server().key, "'" + certificates->Server().key + notPem},
        {"a device", "/dev/zero", "'/dev/zero' is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r =
            ChronexSync({"--nts", "--query", "127.0.2.21", "--ca-file", c.file});
        EXPECT_EQ(2, r.exitStatus);
        EXPECT_EQ("chronex-sync: option '--ca-file': " + c.reason +
                      "\nTry 'chronex-sync --help' for more information.\n",
                  r.err);
        EXPECT_EQ("", r.out);
    }
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(0, ::poll(&waiting, 1, 0)) << "a connection was made";
    ::close(listener);
}

TEST_F(ChronexSyncCaFileTest, CertificatesThatWillDoAreTakenFromAFile) {
    ChronyServer chrony("127.0.2.22", "", certificates->Server());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();
    // The test CA with text around it and the key after it, which OpenSSL passes over.
    const std::string withMore =
        Written("more.pem",
                "The test CA:\n" + Read(certificates->CaFile()) + Read(certificates->Server().key));
    const ProcessResult file =
        ChronexSync({"--nts", "--query", "127.0.2.22", "--ca-file", withMore});
    EXPECT_EQ(0, file.exitStatus) << file.err;
    EXPECT_NE(std::string::npos, file.out.find("\nauthenticated yes\n")) << file.out;
}

// A pipe whose writer would keep the key exchange waiting past its time limit is refused before
// anything is read from it: well before the writer's 8 s, and before the time limit's 2 s.
TEST_F(ChronexSyncCaFileTest, APipeIsRefusedWithoutWaitingForIt) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult pipe = RunProgram(
        {"/bin/bash", "-c",
         std::string(CHRONEX_SYNC_PROGRAM) +
             " --nts --query 127.0.2.21 --timeout 2 --ca-file <(exec 2>/dev/null; sleep 8; cat " +
             certificates->CaFile() + ")"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(2, pipe.exitStatus) << pipe.err;
    EXPECT_NE(std::string::npos, pipe.err.find("' is not a regular file\n")) << pipe.err;
    EXPECT_EQ("", pipe.out);
    EXPECT_LT(took, std::chrono::seconds(2));
}

} // namespace
