/*
 * Checks that a time written in local form and parsed back as RFC 3339 gives the same instant cut
 * to whole seconds, so the 250 ms are dropped.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include "base/rfc3339.h"

namespace {

using namespace std::chrono;

TEST(LocalTime, LocalFormReadsBackAsTheSameSecond) {
  // 2024-03-01T12:34:56.250Z
  constexpr sys_seconds moment = sys_days(2024y / March / 1) + 12h + 34min + 56s;
  rfc3339::Time t = time_point_cast<rfc3339::Time::duration>(moment + 250ms);
  EXPECT_EQ(rfc3339::Parse(platform::FormatLocalTime(t)), time_point_cast<rfc3339::Time::duration>(moment));
}

}  // namespace
