// Colour escapes shown on a Windows console through the console's own text
// attributes: the escapes are taken out of the text, and each one sets the
// attributes the text after it is written with. Consoles that interpret
// escapes themselves show the same; the ones that do not (older Windows,
// Wine, whose console accepts the request to interpret them and shows them
// as text) would otherwise print them as stray characters.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

namespace platform {

class ConsoleColorWriter {
 public:
  // Takes the console's attributes at this moment as the ones a reset
  // returns to.
  explicit ConsoleColorWriter(HANDLE console);

  // Writes text that ends in no incomplete escape (see IncompleteEscape);
  // false when the console refused a write.
  bool Write(std::wstring_view text);

  // The number of bytes at the end of text that begin an escape whose end
  // has not arrived yet.
  static size_t IncompleteEscape(std::string_view text);

 private:
  bool writeText(std::wstring_view text);
  void apply(std::wstring_view parameters);

  HANDLE console_;
  WORD original_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  WORD current_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
};

}  // namespace platform
