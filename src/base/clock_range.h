// Times from outside (stored check times, token expiries) may lie far beyond
// what the system clock's 64-bit nanosecond count reaches (about the years
// 1677 to 2262). Such a time is held at the clock's nearest limit rather than
// wrapped, so that a time in the future stays in the future.
#pragma once

#include <chrono>
#include <cstdint>

namespace clockrange {

using Time = std::chrono::system_clock::time_point;

// The moment that lies seconds plus fraction after the epoch, or the clock's
// earliest or latest time when it is outside the clock's range.
Time FromSeconds(int64_t seconds, std::chrono::nanoseconds fraction = std::chrono::nanoseconds(0));

// Whole seconds from `from` to `to`, the fraction dropped toward zero;
// negative when `to` is earlier. Exact for any two times of the clock.
int64_t WholeSecondsBetween(Time from, Time to);

// The same from the moment that lies seconds plus fraction (0 to 1 s) after
// the epoch, which may lie beyond the clock's range: exact for every year a
// time text can write, held at the limits of 64 bits beyond that.
int64_t WholeSecondsSince(int64_t seconds, std::chrono::nanoseconds fraction, Time to);

}  // namespace clockrange
