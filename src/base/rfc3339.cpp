/*
 * Reads and writes RFC 3339 timestamps. ParseExact checks each field in a fixed order with the
 * digits and expect helpers, validates the calendar date and clock ranges, then turns the wall
 * time into UTC seconds by subtracting the zone offset. Parse narrows that result into the clock's
 * time_point. Format goes the other way, shifting a UTC moment by a given offset and printing it
 * to the second.
 */
#include "base/rfc3339.h"

#include <fmt/format.h>

#include "base/clock_range.h"

namespace rfc3339 {

namespace {

using namespace std::chrono;

// Reads exactly n digits at pos; false when any is not a digit.
bool digits(std::string_view s, size_t& pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += n;
  out = v;
  return true;
}

bool expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<Exact> ParseExact(std::string_view s) {
  size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (!digits(s, pos, 4, y) || !expect(s, pos, '-') || !digits(s, pos, 2, mo) || !expect(s, pos, '-') ||
      !digits(s, pos, 2, d) || !expect(s, pos, 'T') || !digits(s, pos, 2, h) || !expect(s, pos, ':') ||
      !digits(s, pos, 2, mi) || !expect(s, pos, ':') || !digits(s, pos, 2, sec))
    return std::nullopt;
  year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  if (!date.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;

  nanoseconds fraction{0};
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    size_t start = pos;
    // The first fraction digit is worth 10^8 ns, so ".5" gives 500000000 ns and ".000000001" gives
    // 1 ns.
    long long scale = 100000000;
    long long ns = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      ns += (s[pos] - '0') * scale;  // digits past nanoseconds add nothing
      scale /= 10;
      ++pos;
    }
    // A point must be followed by at least one digit, so "05." is rejected.
    if (pos == start) return std::nullopt;
    fraction = nanoseconds(ns);
  }

  seconds offset{0};
  // Z means offset zero, which offset already holds.
  if (expect(s, pos, 'Z')) {
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    int oh = 0, om = 0;
    if (!digits(s, pos, 2, oh) || !expect(s, pos, ':') || !digits(s, pos, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = seconds(sign * (oh * 3600 + om * 60));
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  sys_seconds wall = sys_days(date) + hours(h) + minutes(mi) + seconds(sec);
  // Wall time minus offset gives UTC: 15:04:05+02:00 becomes 13:04:05Z, and an offset of -05:00
  // adds five hours instead.
  return Exact{(wall - offset).time_since_epoch().count(), fraction};
}

std::optional<Time> Parse(std::string_view s) {
  std::optional<Exact> exact = ParseExact(s);
  if (!exact) return std::nullopt;
  // Years up to 9999 pass the clock's range: they saturate, not wrap.
  return clockrange::FromSeconds(exact->seconds, exact->fraction);
}

std::string Format(Time t, long offsetSeconds) {
  // floor rounds toward the past, so a moment half a second before the epoch prints as 23:59:59 of
  // the previous day.
  sys_seconds utc = floor<seconds>(t);
  sys_seconds wall = utc + seconds(offsetSeconds);
  sys_days day = floor<days>(wall);
  year_month_day date{day};
  hh_mm_ss<seconds> tod{wall - day};
  std::string zone = "Z";
  if (offsetSeconds != 0) {
    long a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    // Hours and minutes come from the absolute offset, so -5400 prints as -01:30.
    zone = fmt::format("{}{:02}:{:02}", offsetSeconds < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     tod.hours().count(), tod.minutes().count(), tod.seconds().count(), zone);
}

}  // namespace rfc3339
