// The terminal escapes this program's own output contains: the colour
// escapes of the terminal UI, and what the table renderer skips as taking no
// columns. One scanner for both, each caller with its own set.
#pragma once

#include <cstddef>
#include <string_view>

namespace escapes {

enum class Set {
  // What the terminal UI's colour functions write: ESC "[", one or two
  // attributes among reset, bold and the foreground colours, "m". Other
  // attributes (hidden, blinking, reverse) could disguise text.
  Colours,
  // What takes no columns in a table cell: ESC "[", up to two numbers of
  // one or two digits separated by ";", then "m", "K" or "|".
  ZeroWidth,
};

// The length of the escape of the set that begins at s[i], or 0 when none
// does. i must be inside s.
size_t At(std::string_view s, size_t i, Set set);

}  // namespace escapes
