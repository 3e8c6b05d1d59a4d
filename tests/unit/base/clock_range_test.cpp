/*
 * Tests how clockrange turns second counts into clock times: counts beyond the clock's range
 * saturate at Time::min() or Time::max(). It also tests how whole seconds between two moments are
 * counted, truncated toward zero, even when the count itself exceeds the clock's range.
 */
#include "base/clock_range.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using clockrange::Time;

TEST(ClockRange, TimesBeyondTheClockSaturate) {
  constexpr int64_t kYear2999 = 32472144000;   // 2999-01-01T00:00:00Z
  constexpr int64_t kYear0001 = -62135596800;  // 0001-01-01T00:00:00Z
  struct Case {
    int64_t seconds;
    nanoseconds fraction;
    Time want;
  };
  // Fractions may be negative or over a second: -1 s plus 250 ms is -750 ms. The limit lies
  // between 9223372035 s plus 999999999 ns, which is kept, and 9223372036 s, which already
  // saturates.
  const Case cases[] = {
      {0, 0ns, Time{}},
      {1700000000, 500ms, Time(seconds(1700000000) + 500ms)},
      {-1, 250ms, Time(-750ms)},
      {1, -250ms, Time(750ms)},
      {0, 2500ms, Time(2500ms)},
      {kYear2999, 0ns, Time::max()},
      {9223372035, 999999999ns, Time(seconds(9223372035) + 999999999ns)},  // the clock's last whole second
      {9223372036, 0ns, Time::max()},
      {INT64_MAX, 999999999ns, Time::max()},
      {kYear0001, 0ns, Time::min()},
      {-9223372037, 0ns, Time::min()},
      {INT64_MIN, -1ns, Time::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clockrange::FromSeconds(c.seconds, c.fraction), c.want)
        << c.seconds << " " << c.fraction.count();
  }
  // A time in the future stays in the future, one in the past in the past.
  EXPECT_GT(clockrange::FromSeconds(kYear2999), system_clock::now());
  EXPECT_LT(clockrange::FromSeconds(kYear0001), system_clock::now());
}

TEST(ClockRange, WholeSecondsBetweenAnyTwoTimes) {
  const Time now = Time(seconds(1700000000));
  struct Case {
    Time from, to;
    int64_t want;
  };
  // Counts are truncated toward zero: -1.5 s gives -1, and 1.000000001 s gives 1. From min to max
  // is about 2 × 9223372036.85 s, which truncates to 18446744073.
  const Case cases[] = {
      {now, now + 1500ms, 1},
      {now + 1500ms, now, -1},
      {now - 1ns, now + 1s, 1},
      {now + 999ms, now + 1s, 0},
      {Time::min(), Time::max(), 18446744073},
      {Time::max(), Time::min(), -18446744073},
      {Time::min(), now, 1700000000 + 9223372036},
      {Time::max(), now, 1700000000 - 9223372036},
  };
  for (const Case& c : cases) EXPECT_EQ(clockrange::WholeSecondsBetween(c.from, c.to), c.want) << c.want;
}

// From a moment the clock cannot hold (a stored year 1 or 9999) the count
// is still exact; only 64 bits bound it.
TEST(ClockRange, WholeSecondsSinceAMomentBeyondTheClock) {
  const Time now = Time(seconds(1700000000) + 250ms);
  struct Case {
    int64_t seconds;
    nanoseconds fraction;
    int64_t want;
  };
  // With now at 1700000000.25 s, the count from 9999-12-31 is -251702300798.75 s, which truncates
  // to the value shown. From INT64_MIN the true count overflows 64 bits and saturates at
  // INT64_MAX.
  const Case cases[] = {
      {1700000000, 0ns, 0},
      {1700000001, 500ms, -1},
      {1699999999, 500ms, 0},
      {-62135596800, 0ns, 1700000000 + 62135596800},       // 0001-01-01
      {253402300799, 0ns, 1700000000 - 253402300799 + 1},  // 9999-12-31T23:59:59, 0.25 s short
      {INT64_MIN, 0ns, INT64_MAX},
      {INT64_MAX, 0ns, 1700000000 - INT64_MAX + 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clockrange::WholeSecondsSince(c.seconds, c.fraction, now), c.want) << c.seconds;
}

}  // namespace
