// chronex-sync --timeout bounds each sample's whole exchange, checked from both sides: the name
// lookups (of the name given and of a server the key exchange names), the key exchange and the
// reply together take the time limit and no more, and the failure says what did not answer.
#include "nts_ke_records.h"
#include "scripted_ke_server.h"
#include "scripted_server.h"
#include "test_certificates.h"
#include "test_name_server.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace ke_records;
using Clock = std::chrono::steady_clock;

TEST(TimeLimitTest, EachSampleEndsWithinItsTimeLimit) {
    const TestCertificates certificates({"127.0.7.1", "127.0.7.2", "127.0.7.3"});
    ASSERT_EQ("", certificates.Error());
    // No name server that never answers keeps it waiting longer: glibc's resolver alone waits
    // 5 seconds, twice.
    TestNameServer names("127.0.7.53", {{"silent.nts.test", {}}});
    ASSERT_TRUE(names.Listening());
    const std::string silentName = "silent.nts.test";
    const Bytes valid = Join({protocol, aead, cookie, end});
    // The key exchange never ends; takes most of the time, then the NTP server never answers;
    // names an NTP server that the name server never answers for.
    ScriptedKeServer keSilent("127.0.7.1", certificates.Server(), {.answer = {}, .silent = true});
    ScriptedKeServer keSlow("127.0.7.2", certificates.Server(), {.answer = valid, .delayMs = 1500});
    ScriptedServer ntpSilent("127.0.7.2", [](const Datagram&) { return std::nullopt; });
    ScriptedKeServer keNamingSilent(
        "127.0.7.3", certificates.Server(),
        {Join({protocol, aead, cookie, Record(6, Bytes(silentName.begin(), silentName.end())),
               end})});
    ASSERT_TRUE(keSilent.Listening() && keSlow.Listening() && keNamingSilent.Listening());

    const std::string nameLate = " failed with error 11002 (the name server did not answer "
                                 "within 2 seconds).\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        std::string out;
    } cases[] = {
        {"key exchange silent",
         {"--query", "127.0.7.1", "--nts"},
         "Query of 127.0.7.1 failed with error 10060 (the key exchange did not end within 2 "
         "seconds).\n",
         ""},
        // Before, the reply had 2 seconds of its own after a key exchange of 1.5.
        {"reply silent after a slow key exchange",
         {"--query", "127.0.7.2", "--nts"},
         "Query of 127.0.7.2 failed with error 10060 (no reply within 2 seconds).\n",
         ""},
        {"name server silent", {"--query", silentName}, "Query of " + silentName + nameLate, ""},
        {"name server silent, NTS",
         {"--query", silentName, "--nts"},
         "Query of " + silentName + nameLate,
         ""},
        {"name server silent for the NTP server named",
         {"--query", "127.0.7.3", "--nts"},
         "Query of 127.0.7.3" + nameLate,
         ""},
        // The synchronisation's status keeps the numbers the dialog shows, its words after it.
        {"name server silent, synchronising",
         {silentName, "--nts"},
         "Failed to retreive time from NTP server, GetLastError returned 11002\n"
         "(name lookup failed for now, try again)\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {CHRONEX_SYNC_PROGRAM, "--timeout", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (args.back() == "--nts")
            args.insert(args.end(), {"--ca-file", certificates.CaFile()});
        const Clock::time_point start = Clock::now();
        const ProcessResult r = names.Run(args);
        const Clock::duration took = Clock::now() - start;
        EXPECT_EQ(1, r.exitStatus);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.out, r.out);
        // Not before the time was up, and not much after: the slow key exchange and the reply
        // after it took 3.5 seconds before, the silent name server 10.
        EXPECT_GE(took, std::chrono::milliseconds(2000));
        EXPECT_LT(took, std::chrono::milliseconds(3000));
    }
}

} // namespace
