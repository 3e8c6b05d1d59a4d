// The local time zone's offset from UTC at a given moment, as the operating
// system knows it (TZ, the zone database, daylight saving time), and times
// written in that zone.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace platform {

// Seconds east of UTC; 0 when the system cannot tell.
long LocalUTCOffset(std::time_t at);

// The moment to the second in RFC 3339 form in the local zone, with the
// zone's offset at that moment: 2024-03-01T13:34:56+01:00.
std::string FormatLocalTime(std::chrono::system_clock::time_point t);

}  // namespace platform
