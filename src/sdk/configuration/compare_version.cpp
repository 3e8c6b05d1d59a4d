#include "sdk/configuration/compare_version.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "base/strings.h"

namespace coreconfig {

namespace {

// A whole number with an optional sign; anything else (or a value too large
// to hold) counts as 0.
int64_t part(const std::vector<std::string>& parts, size_t i) {
  if (i >= parts.size()) return 0;
  std::string_view s = parts[i];
  bool plus = !s.empty() && s[0] == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || (plus && s[0] == '-')) return 0;
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return 0;
  return v;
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
