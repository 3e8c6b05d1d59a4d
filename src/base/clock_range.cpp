#include "base/clock_range.h"

#include <climits>
#include <type_traits>
#include <utility>

namespace clockrange {

using namespace std::chrono;

Time FromSeconds(int64_t s, nanoseconds fraction) {
  // Compared in whole seconds, where every year of RFC 3339 fits with room
  // to spare; only a moment known to be in range becomes nanoseconds. The
  // clock's last second, which it reaches only in part, counts as beyond it.
  constexpr int64_t kLatest = floor<seconds>(Time::max().time_since_epoch()).count();
  constexpr int64_t kEarliest = ceil<seconds>(Time::min().time_since_epoch()).count();
  const int64_t carry = fraction.count() / 1000000000;
  fraction -= seconds(carry);
  if (fraction < nanoseconds(0)) {
    fraction += seconds(1);
    s = s == INT64_MIN ? s : s - 1;
  }
  if (carry > 0 ? s > INT64_MAX - carry : s < INT64_MIN - carry) return carry > 0 ? Time::max() : Time::min();
  s += carry;
  if (s >= kLatest) return Time::max();
  if (s < kEarliest) return Time::min();
  return Time(duration_cast<Time::duration>(seconds(s) + fraction));
}

namespace {

// A time as whole seconds and the nanoseconds within the second, taken from
// the nanosecond count itself: turning the whole seconds back into
// nanoseconds would overflow at the clock's earliest second.
std::pair<int64_t, int64_t> split(Time t) {
  constexpr int64_t kPerSecond = 1000000000;
  const int64_t n = t.time_since_epoch().count();
  int64_t whole = n / kPerSecond;
  int64_t part = n % kPerSecond;
  if (part < 0) {
    part += kPerSecond;
    whole -= 1;
  }
  return {whole, part};
}

}  // namespace

int64_t WholeSecondsBetween(Time from, Time to) {
  // Whole seconds and the nanoseconds within a second apart: neither
  // difference can overflow, where the difference of the two nanosecond
  // counts can.
  static_assert(std::is_same_v<Time::duration, nanoseconds>);
  const auto [b, fb] = split(from);
  return WholeSecondsSince(b, nanoseconds(fb), to);
}

int64_t WholeSecondsSince(int64_t seconds, nanoseconds fraction, Time to) {
  const auto [a, fa] = split(to);
  int64_t whole = 0;
  if (__builtin_sub_overflow(a, seconds, &whole)) return seconds > 0 ? INT64_MIN : INT64_MAX;
  const int64_t part = fa - fraction.count();
  if (whole > 0 && part < 0) return whole - 1;
  if (whole < 0 && part > 0) return whole + 1;
  return whole;
}

}  // namespace clockrange
