/*
 * Strict parsers for signed decimal integers and a fixed set of boolean words; any other spelling
 * yields nullopt.
 */
#include "base/numbers.h"

#include <charconv>

namespace base {

std::optional<int64_t> ParseInteger(std::string_view text) {
  std::string_view digits = text;
  // The sign is checked apart from the digits, so "+" alone fails on the empty check and "+-5"
  // fails the digit loop.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a minus but no plus; the digits are checked already.
  std::string_view s = text[0] == '+' ? digits : text;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  // A result_out_of_range error, as for 9223372036854775808, also gives nullopt.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<bool> ParseBool(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

}  // namespace base
