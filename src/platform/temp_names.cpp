/*
 * Builds and recognises the names of save temporaries: a dot, the target name, ".tmp-", and the
 * random value as exactly 16 lower-case hex digits.
 */
#include "platform/temp_names.h"

#include <fmt/format.h>

namespace platform {

std::string TempFileName(std::string_view target, uint64_t random) {
  return fmt::format(".{}.tmp-{:016x}", target, random);
}

bool IsTempFileName(std::string_view entry, std::string_view target) {
  constexpr std::string_view kMark = ".tmp-";
  const size_t prefix = 1 + target.size() + kMark.size();
  // For target "a" the only length accepted is 1+1+5+16 = 23, so shorter or zero-padded-away digit
  // runs fail here before any digit is checked.
  if (entry.size() != prefix + 16 || entry[0] != '.' || entry.substr(1, target.size()) != target ||
      entry.substr(1 + target.size(), kMark.size()) != kMark) {
    return false;
  }
  for (char c : entry.substr(prefix)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace platform
