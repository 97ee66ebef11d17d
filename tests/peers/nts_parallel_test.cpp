// Key exchanges in parallel threads, as a far-off clock's witnesses are asked, share the
// process's TLS context and trust store: each keeps its own server's verdict, against chronyd.
#include "chrony_server.h"
#include "test_certificates.h"
#include "tls/nts_ke_session.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

TEST(NtsParallelTest, KeyExchangesInParallelThreadsEachKeepTheirOwnVerdict) {
    const TestCertificates certificates({"127.0.12.1"});
    const TestCertificates other({"127.0.12.3"}, 0, "Another test CA");
    ASSERT_EQ("", certificates.Error());
    ASSERT_EQ("", other.Error());
    ASSERT_EQ(sys::NetworkStart::started, sys::StartNetwork());
    const struct {
        const char* address;
        NtsCertificate certificate;
        sys::Error verdict;
    } servers[] = {
        {"127.0.12.1", certificates.Server(), err::none},
        {"127.0.12.2", certificates.Server(), err::certNameMismatch}, // named for 127.0.12.1
        {"127.0.12.3", other.Server(), err::certUntrustedRoot},
    };
    std::vector<std::unique_ptr<ChronyServer>> chronyd;
    for (const auto& s : servers) {
        chronyd.push_back(std::make_unique<ChronyServer>(s.address, "", s.certificate));
        ASSERT_TRUE(chronyd.back()->Ready()) << chronyd.back()->Log();
    }

    constexpr int threads = 6, rounds = 3;
    std::atomic<int> wrong{0};
    std::vector<std::thread> exchanges;
    for (int t = 0; t < threads; ++t) {
        exchanges.emplace_back([&, t] {
            for (int i = 0; i < rounds * 3; ++i) {
                const auto& s = servers[(i + t) % 3];
                const std::string address = s.address;
                const NtsKeServer server{std::wstring(address.begin(), address.end()), ntsKePort,
                                         certificates.CaFile()};
                NtsKeAgreement agreement;
                NtsKeys keys;
                std::string subject;
                const sys::Error got =
                    NtsKeyExchange(server, 10000, agreement, keys, subject).error();
                if (got != s.verdict || (got == 0 && agreement.cookies.empty()))
                    ++wrong;
            }
        });
    }
    for (std::thread& exchange : exchanges)
        exchange.join();
    EXPECT_EQ(0, wrong.load());
}

} // namespace
