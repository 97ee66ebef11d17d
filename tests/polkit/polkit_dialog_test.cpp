// The dialog's synchronisation as an ordinary user without the right, against chronyd, with
// the clock keeper asked for through pkexec and a polkitd whose rules answer as the test says
// (with-polkit): yes reaches the keeper, which pkexec starts and which holds CAP_SYS_TIME alone
// as an unprivileged user, and its clock call (the stand-in for it: the keeper beside this
// program is built with the clock's stand-in, and sets nothing); no, or no agent to ask for a
// password, gives the set-failure text and leaves no keeper. The program starts as Chronex does.
#include "platform/system.h"
#include "sync/clock_move.h"
#include "sync/dialog_exchange.h"
#include "sync/status_text.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::wstring Server() {
    const std::string address = Env("CHRONEX_CHRONY_SERVER");
    return std::wstring(address.begin(), address.end());
}

// This program's children, by the file each runs.
std::map<pid_t, std::string> Children() {
    std::map<pid_t, std::string> children;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(entry->d_name);
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (pid <= 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // After the name in parentheses: the state, then the parent.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid())
            children[pid] = line.substr(line.find('(') + 1, line.rfind(')') - line.find('(') - 1);
    }
    if (proc != nullptr)
        ::closedir(proc);
    return children;
}

// The lines of /proc/PID/status, by name.
std::map<std::string, std::string> Status(pid_t pid) {
    std::map<std::string, std::string> fields;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = line.substr(line.find_first_not_of(" \t", colon + 1));
    }
    return fields;
}

TEST(PolkitDialogTest, TheRulesAnswerDecidesWhetherAKeeperSetsTheClock) {
    const std::string answer = Env("CHRONEX_POLKIT_ANSWER");
    ASSERT_FALSE(Server().empty()) << "run under with-chronyd";
    ASSERT_FALSE(answer.empty()) << "run under with-polkit";
    ASSERT_NE(0u, ::getuid());

    const auto start = std::chrono::steady_clock::now();
    const std::wstring status = SynchroniseFromDialog(Server(), false, false);
    const auto took = std::chrono::steady_clock::now() - start;
    if (answer != "YES") {
        EXPECT_EQ(SetFailureText(), status);
        EXPECT_TRUE(Children().empty()) << "a keeper, or pkexec, is left";
        // pkexec gives up at once without an agent: well within the time it allows for a
        // password.
        EXPECT_LT(took, std::chrono::seconds(30));
        return;
    }
    EXPECT_TRUE(IsSuccessText(status)) << std::string(status.begin(), status.end());
    const std::map<pid_t, std::string> children = Children();
    ASSERT_EQ(1u, children.size());
    const pid_t keeper = children.begin()->first;
    EXPECT_EQ("chronex-clock-k", children.begin()->second); // the kernel keeps 15 characters
    std::map<std::string, std::string> facts = Status(keeper);
    const std::string uid = facts["Uid"];
    EXPECT_EQ(std::string::npos, (" " + uid + " ").find(" 0 ")) << "Uid: " << uid;
    EXPECT_NE(std::to_string(::getuid()), uid.substr(0, uid.find_first_of(" \t")));
    EXPECT_EQ("0000000002000000", facts["CapPrm"]); // CAP_SYS_TIME alone
    EXPECT_EQ("0000000000000000", facts["CapEff"]);
    EXPECT_EQ("0000000000000000", facts["CapInh"]);
    EXPECT_EQ("0000000000000000", facts["CapAmb"]);
    EXPECT_EQ("1", facts["NoNewPrivs"]);
    EXPECT_EQ("2", facts["Seccomp"]);

    // The keeper serves the dialog from then on: the next synchronisation asks no more.
    EXPECT_TRUE(IsSuccessText(SynchroniseFromDialog(Server(), false, false)));
    EXPECT_EQ(children, Children());
}

} // namespace

int main(int argc, char** argv) {
    // As Chronex starts: without the right, it asks for a keeper when it first moves the clock.
    sys::KeepClockRightApart(SetClockFromOffset, sys::Asker::dialog);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
