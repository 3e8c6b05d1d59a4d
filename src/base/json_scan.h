// The one pass every JSON text from outside goes through before a parser
// sees it (host file, settings file, replies, token claims): it bounds the
// nesting depth, so that nothing downstream recurses or allocates without
// bound, finds where a reply's first value ends, and repairs what a strict
// parser would refuse but a lenient reader keeps. Iterative and linear in
// the text; the text is copied only when something needs repairing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jsonscan {

// Deeper nesting than any file this program shares or any reply it reads;
// deeper text is refused before it is parsed.
inline constexpr int kMaxDepth = 1000;

// How much of a text is read, and how.
enum class Scope {
  // A whole file: -0 keeps its sign (written as -0.0), so that it is written
  // back as it was.
  WholeText,
  // The first value of a reply: what follows it is not read, and -0 stays
  // the integer the reply's integer fields expect.
  FirstValue,
};

struct Scanned {
  // Objects and arrays nest deeper than kMaxDepth; nothing else is set then.
  bool tooDeep = false;
  // The bytes read: the whole text, or up to just past the first value.
  size_t end = 0;
  // The bytes read with their repairs, when any were needed: invalid UTF-8
  // and unpaired surrogate escapes in strings become U+FFFD, a number too
  // large for a double becomes null. Counted outside strings; a backslash
  // escapes the byte after it. Anything else that is not JSON is left for
  // the parser to refuse.
  std::optional<std::string> repaired;
};

Scanned Scan(std::string_view text, Scope scope);

}  // namespace jsonscan
