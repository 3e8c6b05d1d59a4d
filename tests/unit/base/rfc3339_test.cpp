/*
 * Tests for rfc3339. Parse reads only the strict form, with an upper-case T, and Z or a ±hh:mm
 * offset, and gives nullopt for anything else. Times beyond the clock's range are clamped to
 * Time::max() or Time::min(). Format writes whole seconds at an offset given in seconds, and Parse
 * reads that text back as the time truncated to the second.
 */
#include "base/rfc3339.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Adds the sub-second part to the seconds and casts the sum to Time's own duration.
rfc3339::Time at(sys_seconds s, nanoseconds extra = nanoseconds(0)) {
  return time_point_cast<rfc3339::Time::duration>(s + extra);
}

// 2024-03-01T12:34:56Z
constexpr sys_seconds kMoment = sys_days(2024y / March / 1) + 12h + 34min + 56s;

TEST(RFC3339, ParsesWhatTheFormReadsAndRejectsTheRest) {
  struct Case {
    const char* text;
    std::optional<rfc3339::Time> want;
  };
  // The offset is subtracted to reach UTC, so 14:34:56+02:00 is 12:34:56Z. A tenth fraction digit
  // is not kept: .1234567891 gives 123456789ns. 2262-04-11T23:47:16.854775807 is already at the
  // clock's top and gives max(), while 23:47:15 on the same day is still in range.
  const Case cases[] = {
      {"2024-03-01T12:34:56Z", at(kMoment)},
      {"2024-03-01T14:34:56+02:00", at(kMoment)},
      {"2024-03-01T07:04:56-05:30", at(kMoment)},
      {"2024-03-01T12:34:56.5Z", at(kMoment, 500ms)},
      {"2024-03-01T12:34:56.1234567891Z", at(kMoment, 123456789ns)},
      {"2024-02-29T00:00:00Z", at(sys_days(2024y / February / 29))},
      {"1969-12-31T23:59:59Z", at(sys_seconds(-1s))},
      // Beyond the clock's years (1677 to 2262) a time stays on its side of now.
      {"2999-01-01T00:00:00Z", rfc3339::Time::max()},
      {"9999-12-31T23:59:59.999999999+00:00", rfc3339::Time::max()},
      {"2262-04-11T23:47:16.854775807Z", rfc3339::Time::max()},
      {"2262-04-11T23:47:15Z", at(sys_days(2262y / April / 11) + 23h + 47min + 15s)},
      {"0001-01-01T00:00:00Z", rfc3339::Time::min()},
      {"1600-06-01T00:00:00+02:00", rfc3339::Time::min()},
      {"", std::nullopt},
      {"2024-03-01T12:34:56", std::nullopt},         // no zone
      {"2024-03-01 12:34:56Z", std::nullopt},        // blank for T
      {"2024-03-01t12:34:56z", std::nullopt},        // lower case
      {"2024-3-01T12:34:56Z", std::nullopt},         // short field
      {"2024-13-01T12:34:56Z", std::nullopt},        // month
      {"2023-02-29T12:34:56Z", std::nullopt},        // no leap day
      {"2024-03-01T24:00:00Z", std::nullopt},        // hour
      {"2024-03-01T12:60:00Z", std::nullopt},        // minute
      {"2024-03-01T12:34:60Z", std::nullopt},        // second
      {"2024-03-01T12:34:56+0200", std::nullopt},    // offset without colon
      {"2024-03-01T12:34:56+24:00", std::nullopt},   // offset hour
      {"2024-03-01T12:34:56.Z", std::nullopt},       // empty fraction
      {"2024-03-01T12:34:56Z ", std::nullopt},       // trailing text
      {"2024-03-01T12:34:56+02:00x", std::nullopt},  // trailing text
  };
  for (const Case& c : cases) EXPECT_EQ(rfc3339::Parse(c.text), c.want) << c.text;
}

TEST(RFC3339, FormatsToTheSecondInTheGivenZone) {
  struct Case {
    long offset;
    const char* want;
  };
  const Case cases[] = {
      {0, "2024-03-01T12:34:56Z"},
      {3600, "2024-03-01T13:34:56+01:00"},
      {-(5 * 3600 + 30 * 60), "2024-03-01T07:04:56-05:30"},
      {-13 * 3600, "2024-02-29T23:34:56-13:00"},  // the local day is the day before
  };
  for (const Case& c : cases) {
    // The 999ms are dropped because Format writes whole seconds, so parsing the text gives kMoment
    // back. At -13:00 the local time falls on 2024's leap day.
    std::string text = rfc3339::Format(at(kMoment, 999ms), c.offset);
    EXPECT_EQ(text, c.want) << c.offset;
    EXPECT_EQ(rfc3339::Parse(text), at(kMoment)) << text;
  }
}

}  // namespace
