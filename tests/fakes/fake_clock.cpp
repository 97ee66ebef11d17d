#include "fake_platform.h"

#include "platform/calendar.h"

#include <algorithm>
#include <chrono>

FakePlatform& Fake() {
    static FakePlatform fake;
    return fake;
}

namespace sys {

Ticks ReadClock() {
    FakePlatform& f = Fake();
    if (f.readings.empty()) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
        return TicksFromUnix(ns / 1000000000 + f.clockShift, long(ns % 1000000000));
    }
    const SystemTime& reading = f.readings[std::min(f.nextReading, f.readings.size() - 1)];
    ++f.nextReading;
    return TicksFromSystemTime(reading) + f.extraTicks;
}

// As Windows does it: the clock read, then the datagram taken.
Result ReceiveWithArrival(Socket socket, std::span<std::uint8_t> buffer, std::size_t& received,
                          Ticks& arrival) {
    arrival = ReadClock();
    return Receive(socket, buffer, received);
}

Result SetClock(const SystemTime& utc) {
    FakePlatform& f = Fake();
    ++f.clockCalls;
    if (!IsValidSystemTime(utc))
        return err::invalidParameter;
    if (!f.rightHeld)
        return err::privilegeNotHeld;
    f.clockSets.push_back(utc);
    return {};
}

// In this process, as where nothing holds the right apart.
Result MoveClock(double offset, MoveBy move) {
    return move(offset);
}

void LowerClockRight() {
    Fake().rightLowered = true;
}

} // namespace sys
