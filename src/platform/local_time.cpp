/*
 * Combines the system's offset at that second with the shared RFC 3339 formatter.
 */
#include "platform/local_time.h"

#include "base/rfc3339.h"

namespace platform {

std::string FormatLocalTime(std::chrono::system_clock::time_point t) {
  return rfc3339::Format(t, LocalUTCOffset(std::chrono::system_clock::to_time_t(t)));
}

}  // namespace platform
