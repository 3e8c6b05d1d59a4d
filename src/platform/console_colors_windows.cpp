#include "platform/console_colors_windows.h"

#include <algorithm>

namespace platform {

namespace {

constexpr wchar_t kEscape = L'\x1b';
// Longer parameter lists than any colour escape has are no escape of ours;
// they are written as they are.
constexpr size_t kLongestEscape = 16;

constexpr WORD kForeground = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kBackground = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;

bool isParameter(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L';';
}

// The escapes' colour numbers go red, green, blue from the lowest bit; the
// console's attributes go blue, green, red.
WORD consoleColor(unsigned ansi, WORD red, WORD green, WORD blue) {
  return static_cast<WORD>(((ansi & 1) ? red : 0) | ((ansi & 2) ? green : 0) | ((ansi & 4) ? blue : 0));
}

}  // namespace

ConsoleColorWriter::ConsoleColorWriter(HANDLE console) : console_(console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(console, &info)) original_ = current_ = info.wAttributes;
}

size_t ConsoleColorWriter::IncompleteEscape(std::string_view text) {
  size_t esc = text.rfind('\x1b');
  if (esc == std::string_view::npos || text.size() - esc > kLongestEscape) return 0;
  if (esc + 1 < text.size() && text[esc + 1] != '[') return 0;
  for (size_t i = esc + 2; i < text.size(); ++i) {
    if (!isParameter(static_cast<wchar_t>(text[i]))) return 0;  // ended, or no escape of ours
  }
  return text.size() - esc;
}

bool ConsoleColorWriter::Write(std::wstring_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t esc = text.find(kEscape, i);
    if (esc == std::wstring_view::npos) return writeText(text.substr(i));
    if (!writeText(text.substr(i, esc - i))) return false;
    // ESC "[" parameters and a final character: the escape is applied (a
    // colour) or dropped (any other); anything else is text.
    size_t end = esc + 2;
    while (end < text.size() && end - esc < kLongestEscape && isParameter(text[end])) ++end;
    if (esc + 1 >= text.size() || text[esc + 1] != L'[' || end >= text.size() ||
        end - esc >= kLongestEscape || text[end] < 0x40 || text[end] > 0x7e) {
      if (!writeText(text.substr(esc, 1))) return false;
      i = esc + 1;
      continue;
    }
    if (text[end] == L'm') apply(text.substr(esc + 2, end - esc - 2));
    i = end + 1;
  }
  return true;
}

bool ConsoleColorWriter::writeText(std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 8192));
    if (!WriteConsoleW(console_, text.data(), chunk, &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

void ConsoleColorWriter::apply(std::wstring_view parameters) {
  WORD next = current_;
  // An empty list is a reset, as is an empty number between separators.
  size_t start = 0;
  for (;;) {
    size_t end = std::min(parameters.find(L';', start), parameters.size());
    unsigned n = 0;
    for (wchar_t c : parameters.substr(start, end - start)) n = n * 10 + static_cast<unsigned>(c - L'0');
    if (n == 0) {
      next = original_;
    } else if (n == 1) {
      next |= FOREGROUND_INTENSITY;
    } else if (n == 22) {
      next = static_cast<WORD>((next & ~FOREGROUND_INTENSITY) | (original_ & FOREGROUND_INTENSITY));
    } else if (n >= 30 && n <= 37) {
      next = static_cast<WORD>((next & ~kForeground) |
                               consoleColor(n - 30, FOREGROUND_RED, FOREGROUND_GREEN, FOREGROUND_BLUE));
    } else if (n == 39) {
      next = static_cast<WORD>((next & ~kForeground) | (original_ & kForeground));
    } else if (n >= 40 && n <= 47) {
      next = static_cast<WORD>((next & ~kBackground) |
                               consoleColor(n - 40, BACKGROUND_RED, BACKGROUND_GREEN, BACKGROUND_BLUE));
    } else if (n == 49) {
      next = static_cast<WORD>((next & ~kBackground) | (original_ & kBackground));
    }
    if (end >= parameters.size()) break;
    start = end + 1;
  }
  if (next != current_ && SetConsoleTextAttribute(console_, next)) current_ = next;
}

}  // namespace platform
