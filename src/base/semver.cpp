/*
 * Parses MAJOR.MINOR.PATCH versions, checking but discarding any prerelease and build suffix.
 */
#include "base/semver.h"

#include <charconv>

namespace base {

namespace {

bool number(std::string_view s, uint64_t* out) {
  // Rejects empty parts and leading zeros such as "01"; from_chars then rejects values beyond 64
  // bits.
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Dot-separated identifiers of letters, digits and hyphens, none empty.
bool identifiers(std::string_view s) {
  if (s.empty()) return false;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      if (i == start) return false;
      start = i + 1;
      continue;
    }
    char c = s[i];
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<SemVer> ParseSemVer(std::string_view text) {
  // The build part is split off first because build identifiers may contain hyphens: in
  // "1.2.3-rc.1+b-7" the '+' goes first, leaving "1.2.3-rc.1" for the dash split.
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    if (!identifiers(text.substr(plus + 1))) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (size_t dash = text.find('-'); dash != std::string_view::npos) {
    if (!identifiers(text.substr(dash + 1))) return std::nullopt;
    text = text.substr(0, dash);
  }
  size_t d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  size_t d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  SemVer v;
  if (!number(text.substr(0, d1), &v.major) || !number(text.substr(d1 + 1, d2 - d1 - 1), &v.minor) ||
      !number(text.substr(d2 + 1), &v.patch)) {
    return std::nullopt;
  }
  return v;
}

}  // namespace base
