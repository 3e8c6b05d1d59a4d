#include "platform/local_time.h"

namespace platform {

long LocalUTCOffset(std::time_t at) {
  std::tm local{};
  std::tm utc{};
  if (localtime_s(&local, &at) != 0 || gmtime_s(&utc, &at) != 0) return 0;
  // Both broken-down times read back as if they were local; their
  // difference is the offset.
  utc.tm_isdst = local.tm_isdst;
  return static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
}

}  // namespace platform
