// chronex-sync --nts reads the system's OpenSSL configuration and obeys its policy for the key
// exchange's handshake: here a configuration of the test's own (OPENSSL_CONF) against chronyd,
// whose certificate has an ECDSA P-256 key and which speaks TLS 1.3.
#include "child_process.h"
#include "chrony_server.h"
#include "test_certificates.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A folder anyone may read: root's runs read the configuration as the user they become.
class ReadableFolder {
public:
    ReadableFolder() {
        char pattern[] = "/tmp/chronex-openssl-conf-XXXXXX";
        if (::mkdtemp(pattern) != nullptr && ::chmod(pattern, 0755) == 0)
            m_path = pattern;
    }
    ~ReadableFolder() {
        if (!m_path.empty())
            RunProgram({"/bin/rm", "-rf", m_path});
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

TEST(ChronexSyncOpenSslConfTest, TheConfigurationsPolicyHoldsForTheKeyExchange) {
    const std::string address = "127.0.12.5";
    const TestCertificates certificates({address});
    ASSERT_EQ("", certificates.Error());
    const ReadableFolder folder;
    ASSERT_NE("", folder.Path());
    ChronyServer chrony(address, "", certificates.Server());
    ASSERT_TRUE(chrony.Ready()) << chrony.Log();

    const struct {
        const char* policy;
        bool authenticated;
    } cases[] = {
        {"SignatureAlgorithms = ECDSA+SHA256", true},
        {"Groups = P-256", true},
        // Nothing the server's ECDSA key can sign with.
        {"SignatureAlgorithms = RSA-PSS+SHA256", false},
        // The key exchange is TLS 1.3 or nothing.
        {"MaxProtocol = TLSv1.2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        const std::string conf = folder.Path() + "/openssl.cnf";
        std::ofstream(conf) << "openssl_conf = chronex_test\n"
                            << "[chronex_test]\nssl_conf = chronex_test_ssl\n"
                            << "[chronex_test_ssl]\nsystem_default = chronex_test_policy\n"
                            << "[chronex_test_policy]\n"
                            << c.policy << "\n";
        ASSERT_EQ(0, ::chmod(conf.c_str(), 0644));
        const ProcessResult r =
            RunProgram({"/usr/bin/env", "OPENSSL_CONF=" + conf, CHRONEX_SYNC_PROGRAM, "--nts",
                        "--query", address, "--ca-file", certificates.CaFile()});
        if (c.authenticated) {
            EXPECT_EQ(0, r.exitStatus) << r.err;
            EXPECT_NE(std::string::npos, r.out.find("\nauthenticated yes\n")) << r.out;
        } else {
            EXPECT_EQ(1, r.exitStatus) << r.out;
            const std::string failed = "Query of " + address + " failed with error 13 (";
            EXPECT_EQ(failed, r.err.substr(0, failed.size())) << r.err;
        }
    }
}

} // namespace
