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
    } else if (cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || isBidiControl(cp)) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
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
