// Stand-ins for the clock, the right to set it, the random source, the trust and the exchanges
// apart from the right, linked in place of the system's so that tests can script them and never
// move the machine's clock.
#pragma once

#include "platform/system.h"

#include <cstdint>
#include <string>
#include <vector>

struct FakePlatform {
    // The clock reads these in turn, repeating the last, each extraTicks (100 ns each) past its
    // millisecond; when empty, the real clock moved by clockShift seconds.
    std::vector<sys::SystemTime> readings;
    std::int64_t clockShift = 0;
    std::size_t nextReading = 0;
    std::uint32_t extraTicks = 0;

    bool rightHeld = true;                  // SetClock sets the clock only with it
    int clockCalls = 0;                     // SetClock's calls, whether they set the clock or not
    std::vector<sys::SystemTime> clockSets; // the records of the calls that set it
    bool rightLowered = false;              // LowerClockRight was called

    bool randomFails = false; // FillRandom fails as a broken random source would
    // FillRandom hands out these bytes in turn, starting again after the last; the system's
    // random source when empty.
    std::vector<unsigned char> randomBytes;
    std::size_t nextRandomByte = 0;

    int apartRuns = 0; // RunApart's calls, each run in this process

    // The certificates the dialog's key exchanges trust besides the system's store.
    std::string extraTrustFile;
    // The witnesses of a far-off clock's time (port 4460); none unless a test names them.
    std::vector<std::wstring> witnessServers;

    void Reset() { *this = FakePlatform{}; }
};

FakePlatform& Fake();
