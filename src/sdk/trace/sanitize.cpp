#include "sdk/trace/sanitize.h"

#include <re2/re2.h>

#include "sdk/trace/trace.h"

namespace trace {

namespace {

struct rule {
  RE2 pattern;
  std::string rewrite;  // RE2's notation: \1 is the first group
};

// Byte-wise matching: in UTF-8 mode a byte that is not valid UTF-8 matches no
// character class, so a secret holding one would end the match early and
// stay in the trace. The patterns are ASCII, so nothing else changes.
RE2::Options bytewise() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

// Header lines; the names are case-sensitive, the value runs to the end of
// the line (a carriage return included).
const rule& headerRule() {
  static const rule r{RE2(R"re((?m)^(Authorization|X-Auth\S*): .*)re", bytewise()),
                      "\\1: " + std::string(MaskText)};
  return r;
}

// Form and query values; without an ampersand after it, a value runs to the
// very end of the text.
const rule& formRule() {
  static const rule r{RE2(R"re((?i)(password|token|apikey|passcode)=[^&]*(&|$))re", bytewise()),
                      "\\1=" + std::string(MaskText) + "\\2"};
  return r;
}

// JSON string values of keys that contain one of the words with no
// underscore after it; the value runs to the last quote before the next comma.
const rule& jsonRule() {
  static const rule r{RE2(R"re((?i)"([^"]*(password|token|apikey)[^"_]*)":\s*"[^\,]*")re", bytewise()),
                      "\"\\1\":\"" + std::string(MaskText) + "\""};
  return r;
}

// The rule above leaves a value holding a comma or an escaped quote, and a
// key with blanks before its colon, partly or wholly in the clear. This one
// runs first and masks every JSON string value of such a key whole; the rule
// above then finds only masked values and leaves them as they are.
const rule& jsonStringRule() {
  static const rule r{
      RE2(R"re((?i)"([^"]*(password|token|apikey)[^"_]*)"\s*:\s*"(?:[^"\\]|\\.)*")re", bytewise()),
      "\"\\1\":\"" + std::string(MaskText) + "\""};
  return r;
}

void apply(const rule& r, std::string& text) {
  if (r.pattern.ok()) RE2::GlobalReplace(&text, r.pattern, r.rewrite);
}

}  // namespace

std::string Sanitize(std::string_view text) {
  std::string out(text);
  apply(headerRule(), out);
  apply(formRule(), out);
  apply(jsonStringRule(), out);
  apply(jsonRule(), out);
  return out;
}

}  // namespace trace
