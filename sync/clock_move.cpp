#include "sync/clock_move.h"

#include "sntp/timestamp.h"

#include <cmath>

namespace {

// The time the clock is set to: the clock now, moved by the offset.
CSNTPTimestamp SetTarget(CSNTPTimestamp now, double localClockOffset) {
    return now.AddSeconds(localClockOffset);
}

} // namespace

bool IsMeasurableOffset(double localClockOffset) {
    return std::isfinite(localClockOffset) && std::fabs(localClockOffset) < 8589934592.0;
}

sys::Result SetClockFromOffset(double localClockOffset) {
    if (!IsMeasurableOffset(localClockOffset))
        return err::invalidParameter;
    // Computed once, before the privilege work, whose duration is not added.
    const CSNTPTimestamp newTime = SetTarget(CSNTPTimestamp::Now(), localClockOffset);
    return sys::SetClock(newTime.ToSystemTimeForClock());
}

double ClockMove(double localClockOffset) {
    const CSNTPTimestamp now = CSNTPTimestamp::Now();
    return CSNTPTimestamp::ClockDifference(SetTarget(now, localClockOffset), now);
}
