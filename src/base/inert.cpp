#include "base/inert.h"

#include <fmt/format.h>

#include "base/escapes.h"
#include "base/utf8.h"

namespace inert {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isBidiControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

// Format characters that show nothing, so that "prod" with one of them
// looks exactly like "prod", and the line and paragraph separators. The
// zero-width non-joiner and joiner (U+200C, U+200D) stay: emoji sequences
// and several scripts need them, as they need the variation selectors.
bool isInvisibleFormat(char32_t cp) {
  return cp == 0x180E || cp == 0x200B || (cp >= 0x2028 && cp <= 0x2029) || (cp >= 0x2060 && cp <= 0x2064) ||
         (cp >= 0x206A && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
         (cp >= 0x1BCA0 && cp <= 0x1BCA3) || (cp >= 0x1D173 && cp <= 0x1D17A) ||
         (cp >= 0xE0000 && cp <= 0xE007F);
}

// \uNNNN, as a JSON string writes the character: a character beyond
// U+FFFF as its two surrogates.
void appendEscape(std::string& out, char32_t cp) {
  if (cp > 0xFFFF) {
    const char32_t v = cp - 0x10000;
    out += fmt::format("\\u{:04x}\\u{:04x}", static_cast<unsigned>(0xD800 + (v >> 10)),
                       static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    return;
  }
  out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
}

void appendControl(std::string& out, unsigned char c) {
  switch (c) {
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += fmt::format("\\x{:02x}", c);
  }
}

}  // namespace

std::string Text(std::string_view text, Layout layout) {
  std::string out;
  out.reserve(text.size());
  const bool keepLines = layout != Layout::OneLine;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b < 0x20) {
      bool keep =
          keepLines && (b == '\n' || b == '\t' || (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n'));
      if (b == 0x1B && layout == Layout::Output) {
        if (size_t n = escapes::At(text, i, escapes::Set::Colours)) {
          out.append(text.substr(i, n));
          i += n;
          continue;
        }
      }
      if (keep) {
        out += static_cast<char>(b);
      } else {
        appendControl(out, b);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t n = utf8::DecodeAt(text, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else if (cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || isBidiControl(cp) || isInvisibleFormat(cp)) {
      appendEscape(out, cp);
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string Bounded(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  size_t cut = limit;
  // Never in the middle of a character: back to the start of the one cut.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("{}... ({} more bytes)", text.substr(0, cut), text.size() - cut);
}

std::string Echoed(std::string_view text) {
  return Lines(Bounded(text, kEchoLimit));
}

}  // namespace inert
