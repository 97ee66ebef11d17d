// The request and answer of an exchange run apart from the right to set the clock, and the
// synchronisation that sets the clock from the answer alone.
#include "fake_clock_test.h"
#include "sntp/client.h"
#include "sync/exchange_apart.h"
#include "sync/status_text.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(ExchangeApartTest, RequestsReadBackAsWritten) {
    for (const DialogRequest& sent : {DialogRequest{L"time.example", false, false},
                                      DialogRequest{L"zeit.\u00e9xample", true, true},
                                      DialogRequest{std::wstring(100, L'a'), true, false}}) {
        const ApartBytes request = DialogRequestBytes(sent);
        ASSERT_EQ(apartRequestSize, request.size());
        EXPECT_EQ(ApartKind::dialog, KindOf(request));
        DialogRequest read;
        ASSERT_TRUE(ReadDialogRequest(request, read));
        EXPECT_EQ(sent.server, read.server);
        EXPECT_EQ(sent.nts, read.nts);
        EXPECT_EQ(sent.keepCookies, read.keepCookies);
        std::vector<std::string> arguments;
        EXPECT_FALSE(ReadCommandRequest(request, arguments)) << "another kind";
    }
    const std::vector<std::string> sent{"--nts", "", "a b \"c\"", "--witness=w.example:4461"};
    const ApartBytes request = CommandRequestBytes(sent);
    ASSERT_EQ(ApartKind::command, KindOf(request));
    std::vector<std::string> read;
    ASSERT_TRUE(ReadCommandRequest(request, read));
    EXPECT_EQ(sent, read);
    // Arguments that cannot fit make a request that no kind serves.
    EXPECT_EQ(ApartKind::none, KindOf(CommandRequestBytes({std::string(apartRequestSize, 'x')})));
}

// Each field out of its bounds, written over a good request.
TEST(ExchangeApartTest, MalformedRequestsAreRefused) {
    const auto dialogWith = [](std::size_t at, std::uint32_t value, std::size_t size = 4) {
        ApartBytes request = DialogRequestBytes({L"time.example", true, true});
        std::memcpy(request.data() + at, &value, size);
        return request;
    };
    const struct {
        const char* what;
        ApartBytes request;
    } dialogs[] = {
        {"unknown kind", dialogWith(0, 7)},
        {"no server", dialogWith(4, 0)},
        {"server too long", dialogWith(4, 101)},
        {"a zero character", dialogWith(8, 0)},
        {"not a character", dialogWith(8, 0x110000)},
        {"box neither 0 nor 1", dialogWith(8 + 400, 2, 1)},
        {"keep neither 0 nor 1", dialogWith(8 + 401, 2, 1)},
        {"short", ApartBytes(apartRequestSize - 1)},
    };
    for (const auto& c : dialogs) {
        DialogRequest read;
        EXPECT_FALSE(ReadDialogRequest(c.request, read)) << c.what;
    }

    const auto commandWith = [](std::size_t at, std::uint32_t value) {
        ApartBytes request = CommandRequestBytes({"--nts", "time.example"});
        std::memcpy(request.data() + at, &value, 4);
        return request;
    };
    const struct {
        const char* what;
        ApartBytes request;
    } commands[] = {
        {"length past the request", commandWith(4, apartRequestSize)},
        {"last argument not ended", commandWith(4, 5)},
    };
    for (const auto& c : commands) {
        std::vector<std::string> read;
        EXPECT_FALSE(ReadCommandRequest(c.request, read)) << c.what;
    }
}

TEST(ExchangeApartTest, AnAnswerGivesItsOffsetOrItsNumberAndNothingElse) {
    for (const double offset : {0.0, -0.25, 1.5e-7, 3.0e9}) {
        std::uint8_t answer[apartAnswerSize];
        WriteApartAnswer({}, offset, answer);
        double read = 1;
        ASSERT_TRUE(ReadApartAnswer(answer, read));
        EXPECT_EQ(offset, read);
    }
    std::uint8_t answer[apartAnswerSize];
    WriteApartAnswer(err::timedOut, 5.0, answer);
    double read = 1;
    EXPECT_EQ(err::timedOut, ReadApartAnswer(answer, read).error());
    EXPECT_EQ(0.0, read);

    // What no exchange measures: the process that sets the clock takes none of it.
    for (const double offset :
         {std::nan(""), std::numeric_limits<double>::infinity(), -8589934592.0, 1e300}) {
        std::memset(answer, 0, sizeof answer);
        std::memcpy(answer + 8, &offset, sizeof offset);
        EXPECT_EQ(err::invalidData, ReadApartAnswer(answer, read).error()) << offset;
    }
    EXPECT_EQ(err::invalidData, ReadApartAnswer(std::span(answer, 15), read).error());
}

// The kiss code crosses in bytes 4 to 7 with the refusal; a success carries none.
TEST(ExchangeApartTest, ARefusalCarriesItsKissCode) {
    for (const KissCode kiss :
         {KissCode::none, KissCode::deny, KissCode::restrict, KissCode::rate}) {
        std::uint8_t answer[apartAnswerSize];
        WriteApartAnswer(replyRefusedError, 0, answer, kiss);
        double offset = 1;
        KissCode read = KissCode::deny;
        EXPECT_EQ(replyRefusedError, ReadApartAnswer(answer, offset, &read).error());
        EXPECT_EQ(kiss, read);
        EXPECT_EQ(std::uint32_t(kiss), answer[4]);
    }
    std::uint8_t answer[apartAnswerSize];
    WriteApartAnswer({}, 2.0, answer, KissCode::deny);
    double offset = 0;
    KissCode read = KissCode::deny;
    ASSERT_TRUE(ReadApartAnswer(answer, offset, &read));
    EXPECT_EQ(2.0, offset);
    EXPECT_EQ(KissCode::none, read);

    // A number no kiss has: the answer is not one.
    WriteApartAnswer(replyRefusedError, 0, answer, KissCode::rate);
    answer[4] = 4;
    EXPECT_EQ(err::invalidData, ReadApartAnswer(answer, offset, &read).error());
}

// What the stand-in exchange answers, and the request it was given.
std::uint8_t scriptedAnswer[apartAnswerSize];
ApartBytes servedRequest;

void ScriptedServe(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer) {
    servedRequest.assign(request.begin(), request.end());
    std::memcpy(answer.data(), scriptedAnswer, answer.size());
}

class SynchroniseApartTest : public FakeClockTest {};

TEST_F(SynchroniseApartTest, TheClockIsSetFromTheAnswerAlone) {
    WriteApartAnswer({}, 10.0, scriptedAnswer);
    const ApartBytes request = DialogRequestBytes({L"time.example", true, false});
    ApartOutcome outcome;
    outcome.exchanged = err::timedOut;
    const std::wstring text = SynchroniseApart(ScriptedServe, request, 1000, nullptr, &outcome);
    EXPECT_TRUE(IsSuccessText(text)) << text;
    EXPECT_TRUE(outcome.exchanged);
    EXPECT_EQ(10.0, outcome.offset); // the move the caller says it made
    EXPECT_EQ(1, Fake().apartRuns);
    EXPECT_EQ(request, servedRequest);
    ASSERT_EQ(1u, Fake().clockSets.size());
    EXPECT_EQ(26, Fake().clockSets[0].wSecond); // 06:16:16.500 moved by 10 s
    EXPECT_EQ(500, Fake().clockSets[0].wMilliseconds);
}

TEST_F(SynchroniseApartTest, TheKissOfARefusalReachesTheCaller) {
    WriteApartAnswer(replyRefusedError, 0, scriptedAnswer, KissCode::deny);
    KissCode kiss = KissCode::none;
    EXPECT_EQ(RetrieveFailureText(replyRefusedError),
              SynchroniseApart(ScriptedServe, CommandRequestBytes({"x"}), 1000, &kiss));
    EXPECT_EQ(KissCode::deny, kiss);
    EXPECT_EQ(0, Fake().clockCalls);
}

TEST_F(SynchroniseApartTest, AFailedOrMalformedAnswerLeavesTheClockAlone) {
    const double nan = std::nan("");
    const struct {
        sys::Error error;
        double offset;
        sys::Error shown;
    } cases[] = {{err::timedOut, 0, err::timedOut},
                 {err::certExpired, 0, err::certExpired},
                 {err::none, nan, err::invalidData}};
    for (const auto& c : cases) {
        Fake().clockCalls = 0;
        std::memset(scriptedAnswer, 0, sizeof scriptedAnswer);
        std::memcpy(scriptedAnswer, &c.error, sizeof c.error);
        std::memcpy(scriptedAnswer + 8, &c.offset, sizeof c.offset);
        ApartOutcome outcome;
        EXPECT_EQ(
            RetrieveFailureText(c.shown),
            SynchroniseApart(ScriptedServe, CommandRequestBytes({"x"}), 1000, nullptr, &outcome));
        EXPECT_EQ(c.shown, outcome.exchanged.error()); // whose words the caller gives
        EXPECT_EQ(0, Fake().clockCalls);
    }
}

} // namespace
