/*
 * Tests types::UnixTime as a JSON field of whole seconds since the epoch: reading it through
 * jsonread::ReadRecord and ReadTime, converting it to a system_clock time, and writing it back as
 * an integer. Reads accept only integral JSON numbers in the int64 range, and they leave the value
 * untouched on null or on error. Clock conversion clamps at the clock's limits while the stored
 * seconds stay exact.
 */
#include "sdk/types/unix_time.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Reads {"t": <text>} as a record with one time field.
base::Err readTime(const std::string& text, types::UnixTime& t) {
  // Wraps the text as the value of field "t", so an error message names field "t" of "a record".
  return jsonread::ReadRecord(json::parse(R"({"t":)" + text + "}"), "a record",
                              [&t](jsonread::Fields& f) { types::ReadTime(f, "t", t); });
}

TEST(UnixTime, ReadsWholeSeconds) {
  struct Case {
    const char* text;
    int64_t seconds;
  };
  const Case cases[] = {{"0", 0}, {"1700000000", 1700000000}, {"-86400", -86400}};
  for (const auto& c : cases) {
    types::UnixTime t;
    ASSERT_FALSE(readTime(c.text, t)) << c.text;
    EXPECT_EQ(t.Seconds(), c.seconds) << c.text;
    // Even reading 0 makes the value non-zero, so IsZero tells whether a value was read, not
    // whether the seconds are zero.
    EXPECT_FALSE(t.IsZero());
    // Writing back gives the same text, which shows the read kept the exact integer.
    EXPECT_EQ(json(t).dump(), c.text);
  }
  types::UnixTime epoch;
  ASSERT_FALSE(readTime("0", epoch));
  EXPECT_EQ(epoch.Time(), std::chrono::system_clock::time_point{});
  // Absent or null: the field stays as it was.
  types::UnixTime unset;
  ASSERT_FALSE(readTime("null", unset));
  EXPECT_TRUE(unset.IsZero());
}

// Seconds the clock cannot hold keep their value and, as a clock time, stay
// on their side of now.
TEST(UnixTime, SecondsBeyondTheClockSaturate) {
  using Clock = std::chrono::system_clock;
  const std::pair<const char*, Clock::time_point> cases[] = {
      {"32472144000", Clock::time_point::max()},  // the year 2999
      {"9223372036854775807", Clock::time_point::max()},
      {"-62135596800", Clock::time_point::min()},  // the year 1
      {"-9223372036854775808", Clock::time_point::min()},
  };
  for (const auto& [text, want] : cases) {
    types::UnixTime t;
    ASSERT_FALSE(readTime(text, t)) << text;
    EXPECT_FALSE(t.IsZero()) << text;
    EXPECT_EQ(t.Time(), want) << text;
    EXPECT_EQ(json(t).dump(), text);
  }
}

TEST(UnixTime, RejectsWhatIsNotAWholeNumberOfSeconds) {
  struct Case {
    const char* text;
    const char* message;
  };
  // 18446744073709551615 is an integer but lies above the int64 maximum, so it is refused just
  // like the fractional and exponent forms.
  const Case cases[] = {
      {"1.5", "cannot read JSON number as time field \"t\" of a record"},
      {"1e9", "cannot read JSON number as time field \"t\" of a record"},
      {"\"1700000000\"", "cannot read JSON string as time field \"t\" of a record"},
      {"18446744073709551615", "cannot read JSON number as time field \"t\" of a record"},
      {"true", "cannot read JSON boolean as time field \"t\" of a record"},
  };
  for (const auto& c : cases) {
    types::UnixTime t;
    EXPECT_EQ(readTime(c.text, t).Message(), c.message) << c.text;
    EXPECT_TRUE(t.IsZero()) << c.text;
  }
}

TEST(UnixTime, WritesSecondsDroppingTheFraction) {
  types::UnixTime t(std::chrono::system_clock::time_point(std::chrono::milliseconds(1500)));
  EXPECT_EQ(json(t).dump(), "1");
  types::UnixTime before(std::chrono::system_clock::time_point(std::chrono::milliseconds(-1500)));
  // Seconds rounds toward negative infinity: -1.5 s gives -2, while +1.5 s gives 1.
  EXPECT_EQ(before.Seconds(), -2);
}

}  // namespace
