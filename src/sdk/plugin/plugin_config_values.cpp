/*
 * Converts stored JSON setting values to the kind a caller asks for, and names a value's kind for
 * error messages. Each To* function takes the matching JSON type directly; ToBool, ToInt and
 * ToFloat also parse a string, and anything else gives an empty optional. The literal parsers
 * check the whole text, so an empty string, trailing characters or an out-of-range value give no
 * result rather than a partial one.
 */
#include "sdk/plugin/plugin_config_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "base/json_text.h"
#include "base/numbers.h"

namespace pluginconfig {

namespace {

// Held as int64 so that negating kIntMin (giving 2147483648) at the negative limit does not
// overflow.
constexpr int64_t kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kIntMax = std::numeric_limits<int>::max();

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above every base used (2 to 16), so any other character fails the d >= base test; a
  // letter beyond the base fails the same way, such as 'g' (16) in hex.
  return 99;
}

// A signed integer literal: optional sign, then 0x/0X, 0b/0B, 0o/0O or a
// leading 0 choose the base.
std::optional<int> parseIntLiteral(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // A prefix is looked for only when two or more characters remain, so "0" alone is decimal zero.
  // "012" reads as octal 10, "09" fails because 9 >= 8, and "0x" leaves nothing and fails below.
  if (s.size() >= 2 && s[0] == '0') {
    char p = s[1];
    if (p == 'x' || p == 'X') {
      base = 16, s.remove_prefix(2);
    } else if (p == 'b' || p == 'B') {
      base = 2, s.remove_prefix(2);
    } else if (p == 'o' || p == 'O') {
      base = 8, s.remove_prefix(2);
    } else {
      base = 8, s.remove_prefix(1);
    }
  }
  if (s.empty()) return std::nullopt;
  // Accumulated as a magnitude so that the most negative int fits.
  int64_t magnitude = 0;
  // The limit is 2147483648 for a negative literal and 2147483647 otherwise. It is checked after
  // every digit, so the magnitude never passes limit*16+15 and stays well inside int64.
  const int64_t limit = negative ? -kIntMin : kIntMax;
  for (char c : s) {
    int d = digitValue(c);
    if (d >= base) return std::nullopt;
    magnitude = magnitude * base + d;
    if (magnitude > limit) return std::nullopt;
  }
  // -magnitude can be -2147483648, which fits an int.
  return static_cast<int>(negative ? -magnitude : magnitude);
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal or exponent literal: [+-] digits [. digits] [e [+-] digits],
// with at least one digit before the exponent.
bool isFloatLiteral(std::string_view s) {
  // Accepts "5." and ".5" but not "." or "1e"; hex, inf and nan are never accepted.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// For a literal too small or too large for a double: whether it is too small
// (its decimal magnitude is below 1), in which case it reads as zero.
bool underflows(std::string_view s) {
  // Called only after from_chars reports the value out of range. "1e-400" gives -400+1-1 < 0, so
  // it underflows; "12.5e400" gives 400+2-1 >= 0, so it overflows.
  size_t e = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, e);
  // Exponents beyond int64 are far outside every double either way.
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view es = s.substr(e + 1);
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    auto r = std::from_chars(es.data(), es.data() + es.size(), exponent);
    // An exponent beyond int64 is clamped to half the range, so the sums below cannot overflow.
    if (r.ec != std::errc()) exponent = (!es.empty() && es[0] == '-') ? INT64_MIN / 2 : INT64_MAX / 2;
  }
  size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  size_t first = whole.find_first_not_of("+-0");
  if (first != std::string_view::npos) {
    // d.ddd x 10^(digits before the point - 1 + exponent)
    return exponent + static_cast<int64_t>(whole.size() - first) - 1 < 0;
  }
  // With no nonzero digit before the point, the zeros after it lower the exponent: "0.00012e-400"
  // gives -400-3-1 < 0.
  int64_t leadingZeros = 0;
  if (point != std::string_view::npos) {
    for (char c : mantissa.substr(point + 1)) {
      if (c != '0') break;
      ++leadingZeros;
    }
  }
  return exponent - leadingZeros - 1 < 0;
}

std::optional<double> parseFloatLiteral(std::string_view s) {
  if (!isFloatLiteral(s)) return std::nullopt;
  // The '+' is stripped because from_chars does not accept a leading plus; s[0] exists since
  // isFloatLiteral requires a digit.
  std::string_view digits = (s[0] == '+') ? s.substr(1) : s;
  double v = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (!underflows(digits)) return std::nullopt;
    // Keeps the sign, so "-1e-400" reads as -0.0.
    return digits[0] == '-' ? -0.0 : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string KindName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "bool";
    // Every number, integer ones included, is reported as float64.
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "float64";
    case nlohmann::json::value_t::array:
      return "[]interface {}";
    case nlohmann::json::value_t::object:
      return "map[string]interface {}";
    default:
      return "<nil>";
  }
}

std::optional<std::string> ToText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  // is_number_integer is also true for unsigned values, so those are kept out here and formatted
  // as uint64_t on the next line.
  if (value.is_number_integer() && !value.is_number_unsigned()) return std::to_string(value.get<int64_t>());
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_float()) return jsontext::FormatPlainFloat(value.get<double>());
  return std::nullopt;
}

std::optional<bool> ToBool(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_string()) return std::nullopt;
  return base::ParseBool(value.get_ref<const std::string&>());
}

std::optional<int> ToInt(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    uint64_t v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(kIntMax)) return std::nullopt;
    return static_cast<int>(v);
  }
  if (value.is_number_integer()) {
    int64_t v = value.get<int64_t>();
    if (v < kIntMin || v > kIntMax) return std::nullopt;
    return static_cast<int>(v);
  }
  if (value.is_number_float()) {
    // Truncated toward zero: 2.9 gives 2 and -2.9 gives -2. A string is parsed as an integer
    // literal and is not truncated, so "2.5" fails.
    double t = std::trunc(value.get<double>());
    // Converting an out-of-range double is undefined; such values fail.
    if (!std::isfinite(t) || t < static_cast<double>(kIntMin) || t > static_cast<double>(kIntMax)) {
      return std::nullopt;
    }
    return static_cast<int>(t);
  }
  if (value.is_string()) return parseIntLiteral(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<double> ToFloat(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parseFloatLiteral(value.get_ref<const std::string&>());
  return std::nullopt;
}

}  // namespace pluginconfig
