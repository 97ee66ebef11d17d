// The judgement of a server's certificate at a given instant, which a key exchange asks at the
// clock's time and a far-off clock's check again at the server's: the dates alone give
// err::certExpired, and every other fault wins over them.
#include "tls/certificate_judge.h"

#include "test_certificates.h"

#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <openssl/pem.h>

namespace {

constexpr std::time_t day = 24 * 3600;

std::vector<std::uint8_t> DerOf(const std::string& pemFile) {
    std::FILE* file = std::fopen(pemFile.c_str(), "r");
    if (file == nullptr)
        return {};
    X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    unsigned char* der = nullptr;
    const int length = certificate ? i2d_X509(certificate, &der) : 0;
    std::vector<std::uint8_t> bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    X509_free(certificate);
    return bytes;
}

class CertificateJudgeTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = new TestCertificates({"127.0.3.1"});
        now = std::time(nullptr);
    }
    static void TearDownTestSuite() { delete certificates; }

    static ServerCertificate Certificate(const std::string& file, const std::string& host) {
        ServerCertificate c;
        c.chain = {DerOf(certificates->Server(file).certificate)};
        c.host = host;
        c.isAddress = host.find_first_not_of("0123456789.") == std::string::npos;
        c.extraTrustFile = certificates->CaFile();
        return c;
    }

    static inline TestCertificates* certificates = nullptr;
    static inline std::time_t now = 0;
};

TEST_F(CertificateJudgeTest, TheDatesAloneGiveExpiredAndOtherFaultsWin) {
    ASSERT_EQ("", certificates->Error());
    struct Case {
        const char* what;
        const char* file;
        const char* host;
        std::time_t at;
        bool trusted;
        sys::Error verdict;
    };
    const Case cases[] = {
        {"valid now", "server.pem", "localhost", now, true, 0},
        {"valid later, within its two days", "server.pem", "localhost", now + day, true, 0},
        {"by address", "server.pem", "127.0.3.1", now, true, 0},
        {"the clock far behind", "server.pem", "localhost", now - 300 * day, true,
         err::certExpired},
        {"the clock far ahead", "server.pem", "localhost", now + 300 * day, true, err::certExpired},
        {"expired now", "expired.pem", "localhost", now, true, err::certExpired},
        {"another host", "server.pem", "example.org", now, true, err::certNameMismatch},
        {"another host, and the dates", "server.pem", "example.org", now - 300 * day, true,
         err::certNameMismatch},
        {"another address", "server.pem", "127.0.3.2", now, true, err::certNameMismatch},
        {"an untrusted root", "server.pem", "localhost", now, false, err::certUntrustedRoot},
        {"an untrusted root, and the dates", "server.pem", "localhost", now - 300 * day, false,
         err::certUntrustedRoot},
    };
    for (const Case& c : cases) {
        ServerCertificate certificate = Certificate(c.file, c.host);
        ASSERT_FALSE(certificate.chain.front().empty()) << c.what;
        if (!c.trusted)
            certificate.extraTrustFile.clear();
        EXPECT_EQ(c.verdict, JudgeServerCertificate(certificate, c.at)) << c.what;
    }
}

// A chain whose intermediate the server leaves out is untrusted, however the certificate names
// its issuer (a caIssuers URL): Windows' chain engine fetches nothing, as OpenSSL never does.
TEST_F(CertificateJudgeTest, AnIntermediateCountsOnlyWhenSent) {
    ASSERT_EQ("", certificates->Error());
    ServerCertificate certificate = Certificate("behind-intermediate.pem", "localhost");
    const std::vector<std::uint8_t> intermediate =
        DerOf(certificates->Server("intermediate.pem").certificate);
    ASSERT_FALSE(intermediate.empty());
    EXPECT_EQ(err::certUntrustedRoot, JudgeServerCertificate(certificate, now));
    certificate.chain.push_back(intermediate);
    EXPECT_EQ(err::none, JudgeServerCertificate(certificate, now));
    EXPECT_EQ(err::certExpired, JudgeServerCertificate(certificate, now + 300 * day));
}

TEST_F(CertificateJudgeTest, NoCertificateOrOneThatDoesNotParseIsUntrusted) {
    ServerCertificate none;
    none.host = "localhost";
    EXPECT_EQ(err::certUntrustedRoot, JudgeServerCertificate(none, now));
    ServerCertificate junk = Certificate("server.pem", "localhost");
    junk.chain.front().resize(junk.chain.front().size() / 2);
    EXPECT_EQ(err::certUntrustedRoot, JudgeServerCertificate(junk, now));
}

} // namespace
