#include "platform.h"
#include "platform/system_time_range.h"

#include <clocale>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(SocketLibraryTest, StartupNegotiatesVersion22) {
    const struct {
        WORD requested;
        int result;
        WORD obtained;
    } cases[] = {
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(0, 9), int(WSAVERNOTSUPPORTED), 0},
    };
    for (const auto& c : cases) {
        winsock::WSADATA data{};
        EXPECT_EQ(c.result, winsock::WSAStartup(c.requested, &data)) << c.requested;
        EXPECT_EQ(c.obtained, data.wVersion) << c.requested;
    }
}

// A connected pair of datagram sockets.
struct SocketPair {
    SocketPair() {
        winsock::WSADATA data;
        winsock::WSAStartup(MAKEWORD(2, 2), &data);
        ::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds);
    }
    ~SocketPair() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2];
};

TEST(SocketLibraryTest, SelectWaitsForAReadableSocket) {
    SocketPair pair;
    winsock::fd_set set;
    winsock::FdZero(&set);
    winsock::FdSet(pair.fds[0], &set);
    timeval shortWait{0, 20000};
    EXPECT_EQ(0, winsock::select(0, &set, nullptr, nullptr, &shortWait));
    EXPECT_FALSE(winsock::FdIsSet(pair.fds[0], &set));

    ASSERT_EQ(3, ::send(pair.fds[1], "abc", 3, 0));
    winsock::FdSet(pair.fds[0], &set);
    winsock::FdSet(pair.fds[1], &set);
    EXPECT_EQ(1, winsock::select(0, &set, nullptr, nullptr, &shortWait));
    EXPECT_TRUE(winsock::FdIsSet(pair.fds[0], &set));
    EXPECT_FALSE(winsock::FdIsSet(pair.fds[1], &set));
}

TEST(SocketLibraryTest, ALongerDatagramFillsTheBufferAndSaysSo) {
    SocketPair pair;
    ASSERT_EQ(6, ::send(pair.fds[1], "abcdef", 6, 0));
    char buffer[4] = {};
    SetLastError(0);
    EXPECT_EQ(SOCKET_ERROR, winsock::recv(pair.fds[0], buffer, 4, 0));
    EXPECT_EQ(WSAEMSGSIZE, GetLastError());
    EXPECT_EQ(std::string("abcd"), std::string(buffer, 4));

    ASSERT_EQ(2, ::send(pair.fds[1], "xy", 2, 0));
    EXPECT_EQ(2, winsock::recv(pair.fds[0], buffer, 4, 0));
}

TEST(TextConversionTest, ConvertsToTheLocaleEncoding) {
    char out[16] = {};
    EXPECT_EQ(4, WideCharToMultiByte(CP_THREAD_ACP, 0, L"host", 4, out, 16, nullptr, nullptr));
    EXPECT_STREQ("host", out);

    // The C locale holds ASCII only: nothing is replaced by a look-alike.
    EXPECT_EQ(0, WideCharToMultiByte(CP_THREAD_ACP, 0, L"h\u00f6st", 4, out, 16, nullptr, nullptr));
    EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());

    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        char utf8[16] = {};
        EXPECT_EQ(
            5, WideCharToMultiByte(CP_THREAD_ACP, 0, L"h\u00f6st", 4, utf8, 16, nullptr, nullptr));
        EXPECT_STREQ("h\xc3\xb6st", utf8);
        EXPECT_EQ(
            0, WideCharToMultiByte(CP_THREAD_ACP, 0, L"h\u00f6st", 4, utf8, 4, nullptr, nullptr));
        EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
        std::setlocale(LC_CTYPE, "C");
    }
}

// As Windows with a UTF-8 code page: its own flags only, and U+FFFD for an unpaired surrogate
// unless WC_ERR_INVALID_CHARS makes that fail.
TEST(TextConversionTest, AUtf8LocaleHasWindowsUtf8Rules) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    char out[16] = {};
    BOOL used = FALSE;
    EXPECT_EQ(0, WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, L"host", 4, out, 16,
                                     nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_FLAGS, GetLastError());
    EXPECT_EQ(0, WideCharToMultiByte(CP_THREAD_ACP, 0, L"host", 4, out, 16, nullptr, &used));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(5, WideCharToMultiByte(CP_THREAD_ACP, 0,
                                     L"a\xd800"
                                     L"b",
                                     3, out, 16, nullptr, nullptr));
    EXPECT_EQ(std::string("a\xef\xbf\xbd"
                          "b"),
              std::string(out, 5));
    EXPECT_EQ(0, WideCharToMultiByte(CP_THREAD_ACP, WC_ERR_INVALID_CHARS,
                                     L"a\xd800"
                                     L"b",
                                     3, out, 16, nullptr, nullptr));
    EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    std::setlocale(LC_CTYPE, "C");
}

TEST(ClockRecordTest, RangeOfTheClockCall) {
    const struct {
        SYSTEMTIME time;
        bool valid;
    } cases[] = {
        {{2024, 2, 0, 29, 23, 59, 59, 999}, true},
        {{2023, 2, 0, 29, 0, 0, 0, 0}, false},
        {{2100, 2, 0, 29, 0, 0, 0, 0}, false},
        {{2000, 2, 0, 29, 0, 0, 0, 0}, true},
        {{2024, 4, 0, 31, 0, 0, 0, 0}, false},
        {{2024, 13, 0, 1, 0, 0, 0, 0}, false},
        {{2024, 0, 0, 1, 0, 0, 0, 0}, false},
        {{2024, 1, 0, 0, 0, 0, 0, 0}, false},
        {{2024, 1, 0, 1, 24, 0, 0, 0}, false},
        {{2024, 1, 0, 1, 0, 60, 0, 0}, false},
        {{2024, 1, 0, 1, 0, 0, 60, 0}, false},
        {{2024, 1, 0, 1, 0, 0, 0, 1000}, false},
        {{1600, 12, 0, 31, 0, 0, 0, 0}, false},
        {{2024, 1, 6, 1, 0, 0, 0, 0}, true}, // the day of week is not checked
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, IsValidSystemTime(c.time))
            << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;

    EXPECT_EQ(0, SecondsSinceUnixEpoch({1970, 1, 4, 1, 0, 0, 0, 0}));
    EXPECT_EQ(951782400, SecondsSinceUnixEpoch({2000, 2, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ(2085978496, SecondsSinceUnixEpoch({2036, 2, 4, 7, 6, 28, 16, 0}));
    EXPECT_EQ(4294967296LL, SecondsSinceUnixEpoch({2106, 2, 0, 7, 6, 28, 16, 0}));
}

} // namespace
