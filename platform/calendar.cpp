#include "platform/calendar.h"

namespace sys {
namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar, counting the year
// from 1 March so that the leap day comes last.
std::int64_t DaysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    int era = year / 400;
    int yearOfEra = year - era * 400;
    int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t(era) * 146097 + dayOfEra - 719468;
}

constexpr std::int64_t ticksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t secondsFrom1601To1970 = 11644473600;

} // namespace

bool IsValidSystemTime(const SystemTime& t) {
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 &&
           t.wSecond < 60 && t.wMilliseconds < 1000;
}

std::int64_t SecondsSinceUnixEpoch(const SystemTime& t) {
    std::int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    return ((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

Ticks TicksFromUnix(std::int64_t seconds, long nanoseconds) {
    return Ticks((seconds + secondsFrom1601To1970) * ticksPerSecond + nanoseconds / 100);
}

Ticks TicksFromSystemTime(const SystemTime& time) {
    return Ticks((SecondsSinceUnixEpoch(time) + secondsFrom1601To1970) * ticksPerSecond +
                 std::int64_t(time.wMilliseconds) * 10000);
}

std::int64_t UnixSeconds(Ticks ticks) {
    return std::int64_t(ticks / ticksPerSecond) - secondsFrom1601To1970;
}

} // namespace sys
