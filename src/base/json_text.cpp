#include "base/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace jsontext {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, uint32_t cp) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there do
// not start one (overlong forms, surrogates and values past U+10FFFF count as
// invalid, as in every strict decoder).
size_t validSequenceLength(std::string_view s, size_t i, uint32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  size_t len;
  uint32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

constexpr bool plainASCII(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

void appendQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    // Runs of characters that need no escape are copied whole.
    size_t run = i;
    while (run < s.size() && plainASCII(static_cast<unsigned char>(s[run]))) ++run;
    if (run > i) {
      out.append(s.substr(i, run - i));
      i = run;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
        case '>':
        case '&':
          appendUnicodeEscape(out, c);
          break;
        default:
          if (c < 0x20) {
            appendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t len = validSequenceLength(s, i, cp);
    if (len == 0) {
      appendUnicodeEscape(out, 0xFFFD);
      ++i;
      continue;
    }
    // Line and paragraph separators break JavaScript string literals.
    if (cp == 0x2028 || cp == 0x2029) {
      appendUnicodeEscape(out, cp);
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  out += '"';
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of the four hex digits of a \u escape starting at s[i] (the
// backslash), or -1 when there are none.
int escapeValue(std::string_view s, size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  int v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    if (!isHex(s[k])) return -1;
    char c = s[k];
    v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// Whether a JSON number literal is beyond the range of a double. Only the
// decimal exponent matters: digits before the point plus the exponent.
bool overflowsDouble(std::string_view num) {
  double ignored;
  auto r = std::from_chars(num.data(), num.data() + num.size(), ignored);
  if (r.ec != std::errc::result_out_of_range) return false;
  size_t e = num.find_first_of("eE");
  std::string_view mantissa = num.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view es = num.substr(e + 1);
    bool negative = !es.empty() && es[0] == '-';
    if (!es.empty() && (es[0] == '+' || es[0] == '-')) es.remove_prefix(1);
    // Exponents beyond a few thousand are far outside every double.
    for (char c : es) {
      exponent = exponent * 10 + (c - '0');
      if (exponent > 1000000) break;
    }
    if (negative) exponent = -exponent;
  }
  std::string_view whole = mantissa.substr(0, mantissa.find('.'));
  size_t first = whole.find_first_not_of("-0");
  if (first == std::string_view::npos) return false;  // 0.000...ddd: too small, reads as zero
  return exponent + static_cast<int64_t>(whole.size() - first) > 0;
}

// How much of a text is rewritten, and how.
enum class scope {
  // A whole file: -0 keeps its sign, so that it is written back as it was.
  wholeText,
  // The first value of a reply: the rest is not read, and -0 stays the
  // integer the reply's integer fields expect.
  firstValue,
};

// Rewrites the text so that the strict parser keeps what a lenient reader
// would: see ParseLenient. Nullopt when the nesting is too deep. One pass;
// anything else that is not JSON is left for the parser to reject.
std::optional<std::string> sanitize(std::string_view s, scope what) {
  std::string out;
  out.reserve(s.size() + 16);
  int depth = 0;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '{' || c == '[') {
      if (++depth > kMaxDepth) return std::nullopt;
      out += c;
      ++i;
    } else if (c == '}' || c == ']') {
      out += c;
      ++i;
      if (--depth == 0 && what == scope::firstValue) break;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t j = i + 1;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == 'e' || s[j] == 'E' ||
                              s[j] == '+' || s[j] == '-')) {
        ++j;
      }
      std::string_view num = s.substr(i, j - i);
      if (num == "-0" && what == scope::wholeText) {
        out += "-0.0";  // an integer zero has no sign
      } else if (overflowsDouble(num)) {
        out += "null";
      } else {
        out.append(num);
      }
      i = j;
    } else if (c == '"') {
      out += '"';
      ++i;
      while (i < s.size() && s[i] != '"') {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == '\\') {
          int v = escapeValue(s, i);
          if (v >= 0xD800 && v <= 0xDBFF) {
            int low = escapeValue(s, i + 6);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              out.append(s.substr(i, 12));
              i += 12;
            } else {
              out += "\\ufffd";
              i += 6;
            }
          } else if (v >= 0xDC00 && v <= 0xDFFF) {
            out += "\\ufffd";
            i += 6;
          } else {
            // Any other escape: the backslash and the character after it.
            out.append(s.substr(i, 2));
            i += 2;
          }
        } else if (b < 0x80) {
          out += static_cast<char>(b);
          ++i;
        } else {
          uint32_t cp = 0;
          size_t len = validSequenceLength(s, i, cp);
          if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
          } else {
            out.append(s.substr(i, len));
            i += len;
          }
        }
      }
      if (i < s.size()) {
        out += '"';
        ++i;
      }
      if (depth == 0 && what == scope::firstValue) break;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string toChars(double v, std::chars_format fmt) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, fmt);
  return std::string(buf, r.ptr);
}

// Plain decimal notation from the shortest digits that read back to the
// value, padded with zeros: 1e23 gives 100000000000000000000000. (The fixed
// form of to_chars prints the double's exact value where the digits run out,
// 99999999999999991611392, which reads back the same but is not what any
// JSON writer prints.)
std::string shortestFixed(double v) {
  std::string sci = toChars(v, std::chars_format::scientific);  // -d.ddde+XX
  std::string out;
  size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  size_t e = sci.find('e');
  std::string digits;
  for (size_t k = i; k < e; ++k) {
    if (sci[k] != '.') digits += sci[k];
  }
  int exp = 0;
  size_t expStart = e + 1 + (sci[e + 1] == '+' ? 1 : 0);
  std::from_chars(sci.data() + expStart, sci.data() + sci.size(), exp);
  int n = static_cast<int>(digits.size());
  if (digits == "0") {
    out += '0';
  } else if (exp >= n - 1) {
    out += digits;
    out.append(static_cast<size_t>(exp - (n - 1)), '0');
  } else if (exp >= 0) {
    out += digits.substr(0, static_cast<size_t>(exp) + 1);
    out += '.';
    out += digits.substr(static_cast<size_t>(exp) + 1);
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  }
  return out;
}

template <class J>
void appendScalar(std::string& out, const J& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string:
      appendQuoted(out, v.template get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      return;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(v.template get<int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(v.template get<uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      out += FormatJSONFloat(v.template get<double>());
      return;
    default:
      // null, and the parser's "discarded" marker, which never reaches a file.
      out += "null";
      return;
  }
}

// indent: two-space indentation and ": " after keys; otherwise the compact
// form with no white space at all. The open objects and arrays wait on a
// stack of their own, so a value nested however deep never deepens the call
// stack.
template <class J>
void appendValue(std::string& out, const J& root, bool indent) {
  struct frame {
    const J* value;
    typename J::const_iterator next;
    bool first;
  };
  std::vector<frame> open;
  auto newline = [&](size_t depth) {
    if (!indent) return;
    out += '\n';
    out.append(depth * 2, ' ');
  };
  auto begin = [&](const J& v) {
    if (!v.is_object() && !v.is_array()) {
      appendScalar(out, v);
    } else if (v.empty()) {
      out += v.is_object() ? "{}" : "[]";
    } else {
      out += v.is_object() ? '{' : '[';
      open.push_back({&v, v.cbegin(), true});
    }
  };
  begin(root);
  while (!open.empty()) {
    frame& f = open.back();
    if (f.next == f.value->cend()) {
      char close = f.value->is_object() ? '}' : ']';
      open.pop_back();
      newline(open.size());
      out += close;
      continue;
    }
    if (!f.first) out += ',';
    f.first = false;
    newline(open.size());
    if (f.value->is_object()) {
      appendQuoted(out, f.next.key());
      out += indent ? ": " : ":";
    }
    const J& child = *f.next;
    ++f.next;
    begin(child);  // may grow the stack: f is not used after this
  }
}

}  // namespace

std::string Marshal(const nlohmann::json& value) {
  std::string out;
  appendValue(out, value, true);
  return out;
}

std::string Marshal(const nlohmann::ordered_json& value) {
  std::string out;
  appendValue(out, value, true);
  return out;
}

std::string MarshalCompact(const nlohmann::ordered_json& value) {
  std::string out;
  appendValue(out, value, false);
  return out;
}

std::string Quote(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

std::string FormatJSONFloat(double value) {
  if (!std::isfinite(value)) return "null";  // JSON has no spelling for these
  double a = std::fabs(value);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    std::string s = toChars(value, std::chars_format::scientific);
    // Two-digit negative exponents lose their leading zero: 1e-07 -> 1e-7.
    size_t n = s.size();
    if (n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') s.erase(n - 2, 1);
    return s;
  }
  return shortestFixed(value);
}

std::string FormatPlainFloat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return shortestFixed(value);
}

std::string NestingError::Message() const {
  return "nested deeper than " + std::to_string(kMaxDepth) + " levels";
}

base::Result<nlohmann::json> ParseLenient(std::string_view text) {
  std::optional<std::string> clean = sanitize(text, scope::wholeText);
  if (!clean) return base::Make<NestingError>();
  nlohmann::json v = nlohmann::json::parse(clean->begin(), clean->end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return base::NewError("not valid JSON");
  return v;
}

base::Result<nlohmann::json> ParseFirstLenient(std::string_view text) {
  std::optional<std::string> clean = sanitize(text, scope::firstValue);
  if (!clean) return base::Make<NestingError>();
  try {
    // The stream form reads one value and leaves what follows it.
    std::istringstream in(std::move(*clean));
    nlohmann::json v;
    in >> v;
    return v;
  } catch (const nlohmann::json::parse_error& e) {
    return base::Make<SyntaxError>(e.byte);
  } catch (const std::exception&) {
    return base::Make<SyntaxError>(0);
  }
}

std::string SyntaxError::Message() const {
  return "not valid JSON at byte " + std::to_string(Byte);
}

std::optional<nlohmann::json> Parse(std::string_view text) {
  base::Result<nlohmann::json> v = ParseLenient(text);
  if (!v.ok()) return std::nullopt;
  return std::move(v.value());
}

}  // namespace jsontext
