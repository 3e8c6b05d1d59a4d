// Semantic versions: MAJOR.MINOR.PATCH with optional -prerelease and +build.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
};

// Parses a version; numeric parts have no leading zeros (except 0 itself).
std::optional<SemVer> ParseSemVer(std::string_view text);

}  // namespace base
