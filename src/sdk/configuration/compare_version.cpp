#include "sdk/configuration/compare_version.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/strings.h"

namespace coreconfig {

namespace {

// A whole number with an optional sign; anything else (or a value too large
// to hold) counts as 0.
int64_t part(const std::vector<std::string>& parts, size_t i) {
  if (i >= parts.size()) return 0;
  return base::ParseInteger(parts[i]).value_or(0);
}

}  // namespace

int CompareVersion(std::string_view a, std::string_view b) {
  std::vector<std::string> left = strs::Split(a, ".");
  std::vector<std::string> right = strs::Split(b, ".");
  size_t n = std::max(left.size(), right.size());
  for (size_t i = 0; i < n; ++i) {
    int64_t l = part(left, i), r = part(right, i);
    if (l != r) return l > r ? 1 : -1;
  }
  return 0;
}

}  // namespace coreconfig
