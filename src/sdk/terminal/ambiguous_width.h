// Characters of ambiguous East Asian width: one column in most consoles, two
// in consoles that show an East Asian code page.
#pragma once

namespace terminal {

// Whether the code point is of ambiguous East Asian width (Unicode's
// EastAsianWidth property "A").
bool IsAmbiguousWidth(char32_t cp);

}  // namespace terminal
