#include "base/json_scan.h"

#include <algorithm>
#include <charconv>

#include "base/utf8.h"

namespace jsonscan {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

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

bool highSurrogate(int v) {
  return v >= 0xD800 && v <= 0xDBFF;
}
bool lowSurrogate(int v) {
  return v >= 0xDC00 && v <= 0xDFFF;
}

// What a byte means to the scan. Bytes of no meaning are skipped in runs:
// white space, punctuation, literals and the plain ASCII of strings are
// most of any text.
enum byteClass : unsigned char {
  plain,        // outside strings: skipped
  opening,      // { [
  closing,      // } ]
  numberStart,  // - 0-9
  quote,        // "
};

struct byteTables {
  byteClass outside[256] = {};
  bool inNumber[256] = {};
  bool plainInString[256] = {};  // ASCII but the quote and the backslash
};

constexpr byteTables makeTables() {
  byteTables t;
  t.outside[static_cast<unsigned char>('{')] = t.outside[static_cast<unsigned char>('[')] = opening;
  t.outside[static_cast<unsigned char>('}')] = t.outside[static_cast<unsigned char>(']')] = closing;
  t.outside[static_cast<unsigned char>('"')] = quote;
  t.outside[static_cast<unsigned char>('-')] = numberStart;
  for (char c = '0'; c <= '9'; ++c) {
    t.outside[static_cast<unsigned char>(c)] = numberStart;
    t.inNumber[static_cast<unsigned char>(c)] = true;
  }
  for (char c : {'.', 'e', 'E', '+', '-'}) t.inNumber[static_cast<unsigned char>(c)] = true;
  for (int b = 0; b < 0x80; ++b) t.plainInString[b] = b != '"' && b != '\\';
  return t;
}

constexpr byteTables kTables = makeTables();

unsigned char at(std::string_view s, size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// Whether a JSON number literal is beyond the range of a double. A literal
// out of range is either too large or too small, and only the decimal
// exponent of its first significant digit tells which: 0.5e309 and
// 0.00001e400 are too large, 1e-400 is too small and reads as zero.
bool overflowsDouble(std::string_view num) {
  // Without an exponent it takes 309 digits to leave a double's range (or
  // to fall below it): the common number is settled without converting it.
  if (num.size() < 309 && num.find_first_of("eE") == std::string_view::npos) return false;
  double ignored;
  auto r = std::from_chars(num.data(), num.data() + num.size(), ignored);
  // Only a literal read whole: anything else is left for the parser to refuse.
  if (r.ec != std::errc::result_out_of_range || r.ptr != num.data() + num.size()) return false;
  size_t e = num.find_first_of("eE");
  std::string_view mantissa = num.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view es = num.substr(e + 1);
    bool negative = !es.empty() && es[0] == '-';
    if (!es.empty() && (es[0] == '+' || es[0] == '-')) es.remove_prefix(1);
    // Held far beyond every double's exponent and every text's length, so
    // that the sum below cannot overflow.
    constexpr int64_t kHeld = 1000000000000000000;
    for (char c : es) exponent = exponent >= kHeld / 10 ? kHeld : exponent * 10 + (c - '0');
    if (negative) exponent = -exponent;
  }
  if (!mantissa.empty() && mantissa[0] == '-') mantissa.remove_prefix(1);
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return false;  // all zeros: the value is zero
  // The value is 0.d... times ten to this: digits before the point count up,
  // zeros after it count down.
  const int64_t magnitude = first < point ? exponent + static_cast<int64_t>(point - first)
                                          : exponent - static_cast<int64_t>(first - point - 1);
  return magnitude > 0;
}

// The text as repaired so far. Nothing is copied until the first repair:
// most texts need none.
class repairs {
 public:
  explicit repairs(std::string_view text) : text_(text) {}

  // with stands where text[from, to) stood.
  void replace(size_t from, size_t to, std::string_view with) {
    if (!out_) {
      out_.emplace();
      out_->reserve(text_.size() + 16);
    }
    out_->append(text_.substr(copied_, from - copied_));
    out_->append(with);
    copied_ = to;
  }

  // The repaired text up to end, or nullopt when nothing was repaired.
  std::optional<std::string> finish(size_t end) {
    if (out_) out_->append(text_.substr(copied_, end - copied_));
    return std::move(out_);
  }

 private:
  std::string_view text_;
  std::optional<std::string> out_;
  size_t copied_ = 0;
};

// Reads a string from just past its opening quote; returns the index just
// past its closing quote, or the text's end when it has none.
size_t scanString(std::string_view s, size_t i, repairs& fix) {
  const size_t n = s.size();
  while (i < n) {
    while (i < n && kTables.plainInString[at(s, i)]) ++i;
    if (i == n) break;
    unsigned char b = at(s, i);
    if (b == '"') return i + 1;
    if (b == '\\') {
      int v = escapeValue(s, i);
      if (highSurrogate(v) && lowSurrogate(escapeValue(s, i + 6))) {
        i += 12;
      } else if (highSurrogate(v) || lowSurrogate(v)) {
        fix.replace(i, i + 6, "\\ufffd");
        i += 6;
      } else {
        // Any other escape: the backslash and the byte after it.
        i = std::min(i + 2, n);
      }
    } else {
      char32_t cp = 0;
      size_t len = utf8::DecodeAt(s, i, cp);
      if (len == 0) {
        fix.replace(i, i + 1, kReplacementCharacter);
        ++i;
      } else {
        i += len;
      }
    }
  }
  return n;
}

}  // namespace

Scanned Scan(std::string_view s, Scope scope) {
  const bool firstValue = scope == Scope::FirstValue;
  const size_t n = s.size();
  repairs fix(s);
  int depth = 0;
  size_t i = 0;
  while (i < n) {
    switch (kTables.outside[at(s, i)]) {
      case plain:
        while (++i < n && kTables.outside[at(s, i)] == plain) {
        }
        break;
      case opening:
        if (++depth > kMaxDepth) return Scanned{true, 0, std::nullopt};
        ++i;
        break;
      case closing:
        ++i;
        if (--depth == 0 && firstValue) return Scanned{false, i, fix.finish(i)};
        break;
      case numberStart: {
        size_t j = i + 1;
        while (j < n && kTables.inNumber[at(s, j)]) ++j;
        std::string_view num = s.substr(i, j - i);
        if (num == "-0" && !firstValue) {
          fix.replace(i, j, "-0.0");  // an integer zero has no sign
        } else if (overflowsDouble(num)) {
          fix.replace(i, j, "null");
        }
        i = j;
        break;
      }
      case quote:
        i = scanString(s, i + 1, fix);
        if (depth == 0 && firstValue) return Scanned{false, i, fix.finish(i)};
        break;
    }
  }
  return Scanned{false, i, fix.finish(i)};
}

}  // namespace jsonscan
