#include "platform/local_time.h"

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/files.h"

namespace platform {

namespace {

// The C library reads the zone file that TZ names (or /etc/localtime) at
// the first conversion, outside any time-out: a pipe there would hold the
// run forever. Such a zone is not used; times are then given in UTC, still
// the right moments. Zone files are a few kilobytes.
bool zoneFileUsable() {
  static const bool usable = [] {
    constexpr size_t kMaxZoneFile = size_t{1} << 20;
    std::optional<std::string> tz = LookupEnv("TZ");
    std::string file;
    if (!tz) {
      file = "/etc/localtime";
    } else {
      std::string name = *tz;
      if (!name.empty() && name[0] == ':') name.erase(0, 1);
      if (name.empty()) return true;  // UTC; nothing is read
      if (name[0] == '/') {
        file = name;
      } else {
        std::string dir = Getenv("TZDIR");
        file = (dir.empty() ? std::string("/usr/share/zoneinfo") : dir) + "/" + name;
      }
    }
    // No file: a rule such as "CET-1CEST", nothing is read.
    if (!PathExists(file)) return true;
    return !CheckRegularFile(file, kMaxZoneFile);
  }();
  return usable;
}

}  // namespace

long LocalUTCOffset(std::time_t at) {
  if (!zoneFileUsable()) return 0;
  std::tm local{};
  if (!localtime_r(&at, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace platform
