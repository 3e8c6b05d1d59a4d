// The local time zone's offset from UTC at a given moment, as the operating
// system knows it (TZ, the zone database, daylight saving time).
#pragma once

#include <ctime>

namespace platform {

// Seconds east of UTC; 0 when the system cannot tell.
long LocalUTCOffset(std::time_t at);

}  // namespace platform
