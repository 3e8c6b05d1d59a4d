#include "base/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/json_scan.h"
#include "base/utf8.h"

namespace jsontext {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, uint32_t cp) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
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
    char32_t cp = 0;
    size_t len = utf8::DecodeAt(s, i, cp);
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

// Lets the stream parser, which stops after one value, read a text where it
// lies. The parser only reads.
class viewBuffer : public std::streambuf {
 public:
  explicit viewBuffer(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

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
  jsonscan::Scanned scanned = jsonscan::Scan(text, jsonscan::Scope::WholeText);
  if (scanned.tooDeep) return base::Make<NestingError>();
  std::string_view read = scanned.repaired ? std::string_view(*scanned.repaired) : text;
  nlohmann::json v = nlohmann::json::parse(read.begin(), read.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return base::NewError("not valid JSON");
  return v;
}

base::Result<nlohmann::json> ParseFirstLenient(std::string_view text) {
  jsonscan::Scanned scanned = jsonscan::Scan(text, jsonscan::Scope::FirstValue);
  if (scanned.tooDeep) return base::Make<NestingError>();
  viewBuffer buffer(scanned.repaired ? std::string_view(*scanned.repaired) : text.substr(0, scanned.end));
  try {
    // The stream form reads one value and leaves what follows it.
    std::istream in(&buffer);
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

namespace {

// Accepts every value and notes whether the parser stopped at the end of
// the input.
class endSeeker : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    // Where the text broke off, the parser stops past its last byte.
    atEnd = position > size;
    return false;
  }
  size_t size = 0;
  bool atEnd = false;
};

}  // namespace

bool EndsEarly(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
  // Nesting is bounded before the parser recurses.
  if (jsonscan::Scan(text, jsonscan::Scope::WholeText).tooDeep) return false;
  endSeeker seeker;
  seeker.size = text.size();
  nlohmann::json::sax_parse(text.begin(), text.end(), &seeker, nlohmann::json::input_format_t::json, true);
  return seeker.atEnd;
}

std::optional<nlohmann::json> Parse(std::string_view text) {
  base::Result<nlohmann::json> v = ParseLenient(text);
  if (!v.ok()) return std::nullopt;
  return std::move(v.value());
}

}  // namespace jsontext
