#include "base/escapes.h"

namespace escapes {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool harmlessAttribute(int n) {
  return n == 0 || n == 1 || (n >= 30 && n <= 37) || n == 39;
}

}  // namespace

size_t At(std::string_view s, size_t i, Set set) {
  if (s[i] != '\x1b' || i + 1 >= s.size() || s[i + 1] != '[') return 0;
  size_t p = i + 2;
  int values[2] = {0, 0};
  int count = 0;
  // One number of one or two digits at p.
  auto number = [&]() {
    size_t n = 0;
    int value = 0;
    for (; p + n < s.size() && isDigit(s[p + n]); ++n) {
      if (n < 2) value = value * 10 + (s[p + n] - '0');
    }
    if (n == 0 || n > 2) return false;
    values[count++] = value;
    p += n;
    return true;
  };
  if (p < s.size() && isDigit(s[p])) {
    if (!number()) return 0;
    if (p < s.size() && s[p] == ';') {
      ++p;
      if (!number()) return 0;
    }
  }
  if (p >= s.size()) return 0;
  const char final = s[p];
  if (set == Set::Colours) {
    if (final != 'm' || count == 0) return 0;
    for (int k = 0; k < count; ++k) {
      if (!harmlessAttribute(values[k])) return 0;
    }
  } else if (final != 'm' && final != 'K' && final != '|') {
    return 0;
  }
  return p + 1 - i;
}

}  // namespace escapes
