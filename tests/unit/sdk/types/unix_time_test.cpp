#include "sdk/types/unix_time.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(UnixTime, ReadsWholeSeconds) {
  struct Case {
    const char* text;
    int64_t seconds;
  };
  const Case cases[] = {{"0", 0}, {"1700000000", 1700000000}, {"-86400", -86400}};
  for (const auto& c : cases) {
    types::UnixTime t;
    from_json(json::parse(c.text), t);
    EXPECT_EQ(t.Seconds(), c.seconds) << c.text;
    EXPECT_FALSE(t.IsZero());
    EXPECT_EQ(json(t).dump(), c.text);
  }
  types::UnixTime epoch;
  from_json(json::parse("0"), epoch);
  EXPECT_EQ(epoch.Time(), std::chrono::system_clock::time_point{});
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
    from_json(json::parse(text), t);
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
  const Case cases[] = {
      {"1.5", "cannot read number as a time in whole seconds"},
      {"\"1700000000\"", "cannot read string as a time in whole seconds"},
      {"18446744073709551615", "time value out of range"},
      {"true", "cannot read boolean as a time in whole seconds"},
  };
  for (const auto& c : cases) {
    types::UnixTime t;
    try {
      from_json(json::parse(c.text), t);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const types::DecodeError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
    EXPECT_TRUE(t.IsZero()) << c.text;
  }
}

TEST(UnixTime, WritesSecondsDroppingTheFraction) {
  types::UnixTime t(std::chrono::system_clock::time_point(std::chrono::milliseconds(1500)));
  EXPECT_EQ(json(t).dump(), "1");
  types::UnixTime before(std::chrono::system_clock::time_point(std::chrono::milliseconds(-1500)));
  EXPECT_EQ(before.Seconds(), -2);
}

}  // namespace
