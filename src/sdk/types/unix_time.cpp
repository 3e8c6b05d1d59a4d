/*
 * Builds UnixTime values from a clock time or from whole seconds, and writes and reads them as
 * JSON integers of seconds.
 */
#include "sdk/types/unix_time.h"

#include "base/clock_range.h"

namespace types {

UnixTime::UnixTime(Clock::time_point t)
    : t_(t), seconds_(std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count()) {}

UnixTime UnixTime::FromSeconds(int64_t seconds) {
  UnixTime t(clockrange::FromSeconds(seconds));
  // Overrides the count taken from a possibly saturated clock time, so Seconds stays exact.
  t.seconds_ = seconds;
  t.set_ = true;
  return t;
}

void to_json(nlohmann::json& j, const UnixTime& t) {
  j = t.Seconds();
}
void to_json(nlohmann::ordered_json& j, const UnixTime& t) {
  j = t.Seconds();
}

void ReadTime(jsonread::Fields& f, const char* key, UnixTime& out) {
  int64_t seconds = 0;
  if (f.Int64(key, seconds, "time")) out = UnixTime::FromSeconds(seconds);
}

}  // namespace types
