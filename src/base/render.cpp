/*
 * Turns Value wrappers into text for trace lines. Sprint, Sprintln and Sprintf render values
 * through Value::Plain, Detail or TypeName, and pass each value's rendering, never the format's
 * own text, through the optional Shown hook before appending it. Sprintf walks the format once: it
 * copies literal text, reads flags, width, precision and verb into a spec, lets formatOne render
 * the next value for that verb, and lets pad widen the result. Mismatches never throw; they are
 * written into the output as %!verb(...) diagnostics.
 */
#include "base/render.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <fmt/format.h>

#include "base/strings.h"
#include "base/utf8.h"

namespace render {

namespace {

// Widths and precisions beyond this are taken as this; a format is our own
// text, but a slip must not ask for gigabytes of padding.
constexpr int kMaxWidth = 10000;

// Falls back to the raw mangled name when __cxa_demangle fails; the unique_ptr frees the buffer it
// allocates with std::free.
std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// Length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
size_t utf8Length(std::string_view s) {
  char32_t cp;
  return utf8::DecodeAt(s, 0, cp);
}

size_t runeCount(std::string_view s) {
  size_t n = 0;
  while (!s.empty()) {
    size_t len = utf8Length(s);
    // An invalid byte counts as one rune and is stepped over alone, so the loop always advances.
    s.remove_prefix(len ? len : 1);
    ++n;
  }
  return n;
}

// The prefix of s holding at most count runes, each invalid byte counting as one; a count of 0
// gives an empty view.
std::string_view firstRunes(std::string_view s, size_t count) {
  size_t pos = 0;
  while (pos < s.size() && count > 0) {
    size_t len = utf8Length(s.substr(pos));
    pos += len ? len : 1;
    --count;
  }
  return s.substr(0, pos);
}

std::string nonFinite(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

// Flags, width and precision of one verb; -1 marks a width or precision the format did not give.
struct spec {
  bool plus = false, minus = false, sharp = false, space = false, zero = false;
  int width = -1;
  int precision = -1;
};

int readNumber(std::string_view format, size_t& i) {
  int n = 0;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    // Clamped at each digit, so n stays at most 10000 and n * 10 + 9 cannot overflow:
    // "%99999999999d" gets width 10000.
    n = std::min(kMaxWidth, n * 10 + (format[i] - '0'));
    ++i;
  }
  return n;
}

std::string badVerb(char verb, const Value& v) {
  if (v.kind() == Value::Kind::kNil) return fmt::format("%!{}(<nil>)", verb);
  return fmt::format("%!{}({}={})", verb, v.TypeName(), v.Plain());
}

bool isNumber(const Value& v) {
  return v.kind() == Value::Kind::kInt || v.kind() == Value::Kind::kUint || v.kind() == Value::Kind::kFloat;
}

// Width counts runes, not bytes. With the zero flag on a number the zeros go after a leading sign
// or blank, so %05d of -42 gives "-0042". The minus flag is checked first and wins over zero, and
// the zero flag on a non-number pads with blanks.
std::string pad(std::string text, const spec& sp, bool numeric) {
  if (sp.width < 0) return text;
  size_t have = runeCount(text);
  auto want = static_cast<size_t>(sp.width);
  if (have >= want) return text;
  size_t fill = want - have;
  if (sp.minus) return text + std::string(fill, ' ');
  if (sp.zero && numeric) {
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
    text.insert(at, fill, '0');
    return text;
  }
  return std::string(fill, ' ') + text;
}

std::string formatOne(char verb, const spec& sp, const Value& v) {
  using K = Value::Kind;
  switch (verb) {
    // %#v ignores precision; plain %v uses it only for text, as a rune count.
    case 'v':
      if (sp.sharp) return v.Detail();
      if (v.kind() == K::kText && sp.precision >= 0)
        return std::string(firstRunes(v.text(), static_cast<size_t>(sp.precision)));
      return v.Plain();
    case 's':
      if (v.kind() == K::kText) {
        return sp.precision >= 0 ? std::string(firstRunes(v.text(), static_cast<size_t>(sp.precision)))
                                 : std::string(v.text());
      }
      if (v.kind() == K::kError || v.kind() == K::kCustom) return v.Plain();
      return badVerb(verb, v);
    case 'q':
      if (v.kind() == K::kText) return Quote(v.text());
      if (v.kind() == K::kError) return Quote(v.Plain());
      return badVerb(verb, v);
    case 't':
      if (v.kind() == K::kBool) return v.Plain();
      return badVerb(verb, v);
    case 'd':
      if (v.kind() == K::kInt) {
        int64_t n = v.integer();
        // A plus or blank is prefixed only to non-negative values; negatives already carry their
        // minus.
        return strs::Concat({sp.plus && n >= 0 ? "+" : sp.space && n >= 0 ? " " : "", std::to_string(n)});
      }
      if (v.kind() == K::kUint)
        return strs::Concat({sp.plus ? "+" : sp.space ? " " : "", std::to_string(v.unsignedInteger())});
      return badVerb(verb, v);
    case 'f':
    case 'F': {
      if (v.kind() != K::kFloat) return badVerb(verb, v);
      double f = v.floating();
      if (!std::isfinite(f)) return std::isnan(f) ? "NaN" : (f > 0 ? "+Inf" : "-Inf");
      int prec = sp.precision >= 0 ? sp.precision : 6;
      if (sp.plus) return fmt::format("{:+.{}f}", f, prec);
      if (sp.space) return fmt::format("{: .{}f}", f, prec);
      return fmt::format("{:.{}f}", f, prec);
    }
    default:
      return badVerb(verb, v);
  }
}

}  // namespace

// The default form. A bool is kept in u_ as 1 or 0, and a custom record renders through the
// function pointer stored at construction, with detailed false.
std::string Value::Plain() const {
  switch (kind_) {
    case Kind::kNil:
      return "<nil>";
    case Kind::kText:
      return std::string(text_);
    case Kind::kBool:
      return u_ ? "true" : "false";
    case Kind::kInt:
      return std::to_string(i_);
    case Kind::kUint:
      return std::to_string(u_);
    case Kind::kFloat:
      return FormatFloat(f_);
    case Kind::kError:
      return err_->Message();
    case Kind::kCustom:
      return render_(custom_, false);
  }
  return {};
}

std::string Value::Detail() const {
  switch (kind_) {
    case Kind::kText:
      return Quote(text_);
    case Kind::kError: {
      // When err_->As<Detailed>() finds a Detailed, its own text is used; otherwise the form is
      // "&TypeName{"message"}".
      if (const auto* d = err_->As<Detailed>()) return d->DetailedText();
      return strs::Concat({"&", TypeName(), "{", Quote(err_->Message()), "}"});
    }
    case Kind::kCustom:
      return render_(custom_, true);
    default:
      return Plain();
  }
}

std::string Value::TypeName() const {
  switch (kind_) {
    case Kind::kNil:
      return "<nil>";
    case Kind::kText:
      return "string";
    case Kind::kBool:
      return "bool";
    case Kind::kInt:
      return "int";
    case Kind::kUint:
      return "uint";
    case Kind::kFloat:
      return "float64";
    case Kind::kError: {
      const base::Error* e = err_->As<base::Error>();
      return demangle(typeid(*e).name());
    }
    case Kind::kCustom:
      return "record";
  }
  return {};
}

namespace {

std::string shownAs(Shown shown, std::string rendering) {
  return shown ? shown(rendering) : rendering;
}

}  // namespace

std::string Sprint(std::span<const Value> values, Shown shown) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    bool text = values[i].kind() == Value::Kind::kText;
    // A blank goes only between two neighbours that are both non-text, so Sprint of "a", 1, 2, "b"
    // gives "a1 2b".
    if (i > 0 && !text && values[i - 1].kind() != Value::Kind::kText) out += ' ';
    out += shownAs(shown, values[i].Plain());
  }
  return out;
}

std::string Sprintln(std::span<const Value> values, Shown shown) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ' ';
    out += shownAs(shown, values[i].Plain());
  }
  out += '\n';
  return out;
}

std::string Sprintf(std::string_view format, std::span<const Value> values, Shown shown) {
  std::string out;
  out.reserve(format.size());
  size_t arg = 0;
  size_t i = 0;
  while (i < format.size()) {
    size_t next = format.find('%', i);
    if (next == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, next - i));
    i = next + 1;
    spec sp;
    for (; i < format.size(); ++i) {
      char c = format[i];
      if (c == '+') {
        sp.plus = true;
      } else if (c == '-') {
        sp.minus = true;
      } else if (c == '#') {
        sp.sharp = true;
      } else if (c == ' ') {
        sp.space = true;
      } else if (c == '0') {
        sp.zero = true;
      } else {
        break;
      }
    }
    // A width can start only with 1 to 9, since a leading 0 was already taken as the zero flag: in
    // %05d the flag is 0 and the width is 5.
    if (i < format.size() && format[i] >= '1' && format[i] <= '9') sp.width = readNumber(format, i);
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A point with no digits after it gives precision 0.
      sp.precision = readNumber(format, i);
    }
    // A format ending inside a verb, such as "abc%" or "%5", writes %!(NOVERB) and stops.
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = format[i++];
    // %% writes one percent sign and consumes no value; any flags or width given with it are
    // dropped.
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (arg >= values.size()) {
      out += fmt::format("%!{}(MISSING)", verb);
      continue;
    }
    const Value& v = values[arg++];
    // Padding comes after shown, so the hook sees the unpadded rendering, and its result is what
    // gets widened.
    out += pad(shownAs(shown, formatOne(verb, sp, v)), sp, isNumber(v));
  }
  // Unused values are listed with their type names: Sprintf("%d", 1, "x") gives "1%!(EXTRA
  // string=x)".
  if (arg < values.size()) {
    out += "%!(EXTRA ";
    for (size_t k = arg; k < values.size(); ++k) {
      if (k > arg) out += ", ";
      out += values[k].TypeName() + "=" + shownAs(shown, values[k].Plain());
    }
    out += ')';
  }
  return out;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text[0]);
    size_t len = utf8Length(text);
    // An invalid UTF-8 byte is written as a \x escape and skipped alone, so decoding resumes at
    // the next byte.
    if (len == 0) {
      out += fmt::format("\\x{:02x}", c);
      text.remove_prefix(1);
      continue;
    }
    if (len == 1) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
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
        case '\v':
          out += "\\v";
          break;
        default:
          // Other ASCII control bytes and DEL become \x escapes; a valid multi-byte sequence is
          // copied unchanged in the else branch.
          if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\x{:02x}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
    } else {
      out.append(text.substr(0, len));
    }
    text.remove_prefix(len);
  }
  out += '"';
  return out;
}

std::string FormatFloat(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  char buf[64];
  // The shortest round-trip digits in scientific form decide the exponent. 123456 gives
  // "1.23456e+05", exponent 5, so the fixed form "123456" is returned; 1000000 gives exponent 6
  // and stays "1e+06".
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(sci.ptr - buf));
  size_t e = s.find('e');
  int exp = 0;
  // The exponent digits start after the 'e' and a '+' if one is there; from_chars reads a '-'
  // itself.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  if (exp < -4 || exp >= 6) return std::string(s);
  auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, fixed.ptr);
}

}  // namespace render
