// Text from outside (replies, files, the environment, arguments) made inert
// for a terminal or the trace: a terminal acts on control characters and
// reorders text around bidirectional controls, so a reply could otherwise
// write the clipboard, disguise a link, clear the screen, overwrite a line,
// reverse it or hide a character inside a name. Every such character becomes a visible escape; ordinary text
// in any script, wide characters included, is left as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace inert {

// What of a text's own layout survives.
enum class Layout {
  // One value (a name, an ID): line feeds, tabs and carriage returns are
  // shown as \n, \t and \r like every other control.
  OneLine,
  // A text of several lines (an error description, an error page): its line
  // feeds and tabs stay, and a carriage return only just before a line feed.
  Lines,
  // A whole text on its way to the terminal or the trace: as Lines, and the
  // colour escapes of the terminal UI (bold, a foreground colour, reset)
  // stay too. Nothing else can move the cursor, hide text or change modes.
  Output,
};

// The text with every C0 control, DEL, C1 control, bidirectional control
// and invisible format character (U+200B, U+2060, U+FEFF, U+2028, U+2029,
// the tag characters and their kind; not U+200C and U+200D) that the layout
// does not keep replaced: C0 controls by \xNN (\n, \t, \r for those three),
// the others by \uNNNN (two such escapes, the surrogates, beyond U+FFFF),
// which is also how a JSON string writes the same character, so JSON text
// stays the same JSON. A byte that is not part of valid UTF-8 becomes U+FFFD.
// Applying it twice changes nothing more.
std::string Text(std::string_view text, Layout layout);

// One value from outside, for a table cell or a sentence.
inline std::string OneLine(std::string_view text) {
  return Text(text, Layout::OneLine);
}
// A text of several lines from outside.
inline std::string Lines(std::string_view text) {
  return Text(text, Layout::Lines);
}

// How much of a free text from outside (an error body, a description) an
// error message echoes: enough for any real explanation, not a whole page.
inline constexpr size_t kEchoLimit = 4096;

// The text cut to at most `limit` bytes (at a character boundary), with a
// note of what was cut: "... (N more bytes)". Shorter texts are unchanged.
std::string Bounded(std::string_view text, size_t limit);

// A free text from outside for an error message: bounded, then inert.
std::string Echoed(std::string_view text);

}  // namespace inert
