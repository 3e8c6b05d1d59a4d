// Times in the RFC 3339 form the settings file and trace lines use:
// 2006-01-02T15:04:05Z or 2006-01-02T15:04:05+02:00, with an optional
// fraction of a second when read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rfc3339 {

using Time = std::chrono::system_clock::time_point;

// The moment the text names, or nothing when the text is not an RFC 3339
// time (fields out of range included). A moment beyond the clock's range
// reads as the clock's nearest limit.
std::optional<Time> Parse(std::string_view text);

// The moment as whole seconds since the epoch and the part of a second
// after them, exact for every year from 0000 to 9999, the clock's range or
// not; nothing when the text is not an RFC 3339 time.
struct Exact {
  int64_t seconds = 0;
  std::chrono::nanoseconds fraction{0};
};
std::optional<Exact> ParseExact(std::string_view text);

// The moment to the second in the zone that lies offsetSeconds east of UTC
// ("Z" for offset 0). The local zone's offset is the platform's to know
// (platform::FormatLocalTime).
std::string Format(Time t, long offsetSeconds);

}  // namespace rfc3339
