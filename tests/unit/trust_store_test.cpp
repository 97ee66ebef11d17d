// The process's one store of trusted certificates: judgements in parallel threads, each with its
// own verdict, whether the chain comes as the handshake parsed it or as DER; a file kept when
// chronex-sync checked it is not read again, and a file not kept is read again once it changes.
#include "tls/certificate_judge.h"
#include "tls/parsed_chain.h"
#include "tls/pem_certificates.h"

#include "test_certificates.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <sstream>
#include <thread>

namespace {

constexpr std::time_t day = 24 * 3600;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaced whole, as tools that write certificates do: a new file under the old name.
void Replace(const std::string& path, const std::string& text) {
    const std::string written = path + ".new";
    std::ofstream(written, std::ios::binary) << text;
    ASSERT_EQ(0, std::rename(written.c_str(), path.c_str())) << path;
}

X509* ReadCertificate(const std::string& pemFile) {
    std::FILE* file = std::fopen(pemFile.c_str(), "r");
    X509* certificate = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file)
        std::fclose(file);
    return certificate;
}

std::vector<std::uint8_t> DerOf(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    std::vector<std::uint8_t> bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return bytes;
}

class TrustStoreTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = new TestCertificates({"127.0.12.1"});
        other = new TestCertificates({"127.0.12.1"}, 0, "Another test CA");
        now = std::time(nullptr);
    }
    static void TearDownTestSuite() {
        delete certificates;
        delete other;
    }
    void SetUp() override {
        ASSERT_EQ("", certificates->Error());
        ASSERT_EQ("", other->Error());
    }

    // The server's certificate of file, with the intermediate after it where given, as DER alone
    // or also as parsed.
    static ServerCertificate Certificate(const std::string& file, const std::string& host,
                                         bool parsed, const std::string& intermediate = "") {
        ServerCertificate c;
        c.host = host;
        c.isAddress = host.find_first_not_of("0123456789.") == std::string::npos;
        c.extraTrustFile = certificates->CaFile();
        X509* server = ReadCertificate(certificates->Server(file).certificate);
        STACK_OF(X509)* sent = sk_X509_new_null();
        c.chain.push_back(DerOf(server));
        if (!intermediate.empty()) {
            X509* middle = ReadCertificate(certificates->Server(intermediate).certificate);
            c.chain.push_back(DerOf(middle));
            sk_X509_push(sent, middle);
        }
        if (parsed)
            c.parsed = ParsedChain::Of(server, sent);
        X509_free(server);
        sk_X509_pop_free(sent, X509_free);
        return c;
    }

    static inline TestCertificates* certificates = nullptr;
    static inline TestCertificates* other = nullptr;
    static inline std::time_t now = 0;
};

// Eight threads judge every case at once, each from another case on, many times over, the store
// made by whichever comes first.
TEST_F(TrustStoreTest, JudgementsInParallelThreadsEachKeepTheirOwnVerdict) {
    struct Case {
        const char* what;
        ServerCertificate certificate;
        std::time_t at;
        sys::Error verdict;
    };
    std::vector<Case> cases;
    for (const bool parsed : {false, true}) {
        cases.push_back({"valid", Certificate("server.pem", "localhost", parsed), now, 0});
        cases.push_back({"by address", Certificate("server.pem", "127.0.12.1", parsed), now, 0});
        cases.push_back({"another host", Certificate("server.pem", "example.org", parsed), now,
                         err::certNameMismatch});
        cases.push_back({"the dates", Certificate("server.pem", "localhost", parsed),
                         now + 300 * day, err::certExpired});
        cases.push_back(
            {"an intermediate sent",
             Certificate("behind-intermediate.pem", "localhost", parsed, "intermediate.pem"), now,
             0});
        cases.push_back({"no intermediate",
                         Certificate("behind-intermediate.pem", "localhost", parsed), now,
                         err::certUntrustedRoot});
        Case untrusted{"an untrusted root", Certificate("server.pem", "localhost", parsed), now,
                       err::certUntrustedRoot};
        untrusted.certificate.extraTrustFile.clear();
        cases.push_back(std::move(untrusted));
    }
    for (const Case& c : cases)
        ASSERT_FALSE(c.certificate.chain.front().empty()) << c.what;

    constexpr int threads = 8, rounds = 10;
    std::atomic<int> wrong{0};
    std::vector<std::thread> judges;
    for (int t = 0; t < threads; ++t) {
        judges.emplace_back([&, t] {
            for (std::size_t i = 0; i < rounds * cases.size(); ++i) {
                const Case& c = cases[(i + std::size_t(t)) % cases.size()];
                if (JudgeServerCertificate(c.certificate, c.at) != c.verdict)
                    ++wrong;
            }
        });
    }
    for (std::thread& judge : judges)
        judge.join();
    EXPECT_EQ(0, wrong.load());
    for (const Case& c : cases)
        EXPECT_EQ(c.verdict, JudgeServerCertificate(c.certificate, c.at)) << c.what;
}

TEST_F(TrustStoreTest, AKeptFileIsNotReadAgainAndAnyOtherIsOnceItChanges) {
    const std::string ca = Read(certificates->CaFile());
    const std::string otherCa = Read(other->CaFile());
    const std::string folder = certificates->CaFile().substr(0, certificates->CaFile().rfind('/'));
    ServerCertificate certificate = Certificate("server.pem", "localhost", true);

    // Kept as chronex-sync keeps its --ca-file: what it held then is trusted, whatever the file
    // holds or whether it is there.
    certificate.extraTrustFile = folder + "/kept.pem";
    Replace(certificate.extraTrustFile, ca);
    ASSERT_TRUE(KeepPemCertificates(certificate.extraTrustFile, ca));
    Replace(certificate.extraTrustFile, otherCa);
    EXPECT_EQ(err::none, JudgeServerCertificate(certificate, now));
    std::remove(certificate.extraTrustFile.c_str());
    EXPECT_EQ(err::none, JudgeServerCertificate(certificate, now));

    // Not kept: read as it is at each change.
    certificate.extraTrustFile = folder + "/changing.pem";
    const struct {
        const char* what;
        const std::string* text; // nullptr: removed
        sys::Error verdict;
    } steps[] = {
        {"the test CA", &ca, err::none},
        {"another CA", &otherCa, err::certUntrustedRoot},
        {"the test CA again", &ca, err::none},
        {"removed", nullptr, err::certUntrustedRoot},
        {"back", &ca, err::none},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.text)
            Replace(certificate.extraTrustFile, *step.text);
        else
            std::remove(certificate.extraTrustFile.c_str());
        EXPECT_EQ(step.verdict, JudgeServerCertificate(certificate, now));
        EXPECT_EQ(step.verdict, JudgeServerCertificate(certificate, now)) << "judged again";
    }
}

} // namespace
