#include "sdk/trace/sanitize.h"

#include <re2/re2.h>

#include "sdk/trace/trace.h"

namespace trace {

namespace {

// Each rule's rewrite gets the whole match and writes its replacement. The
// bracketed groups the replacements name are read from the match by hand:
// a search that asks RE2 only for the bounds of a match runs on its DFAs
// alone, while asking for groups adds a pass of its slower matchers over
// every match, which on a text of a million short matches or one match of
// many megabytes costs several times the search itself.
struct rule {
  RE2 pattern;
  void (*rewrite)(std::string_view match, std::string& out);
  // For a key and its value: a "value" followed by a colon may be the next
  // key, paired with the text before it by a stray quote.
  bool valueMayBeKey = false;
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
// the line (a carriage return included). The name holds no blank, so it is
// what comes before the first ": ".
const rule& headerRule() {
  static const rule r{RE2(R"re((?m)^(Authorization|X-Auth\S*): .*)re", bytewise()),
                      [](std::string_view match, std::string& out) {
                        out.append(match.substr(0, match.find(": ")));
                        out.append(": ").append(MaskText);
                      }};
  return r;
}

// Form and query values; without an ampersand after it, a value runs to the
// very end of the text. The match starts with the name, which ends at the
// first equals sign, and ends with the ampersand when there is one.
const rule& formRule() {
  static const rule r{RE2(R"re((?i)(password|token|apikey|passcode)=[^&]*(&|$))re", bytewise()),
                      [](std::string_view match, std::string& out) {
                        out.append(match.substr(0, match.find('='))).append("=").append(MaskText);
                        if (match.back() == '&') out.append("&");
                      }};
  return r;
}

// A JSON key and its value, both masked rules below: the key is the quoted
// text at the start of the match, which holds no quote.
void maskJSONValue(std::string_view match, std::string& out) {
  out.append(match.substr(0, match.find('"', 1) + 1)).append(":\"").append(MaskText).append("\"");
}

// JSON string values of keys that contain one of the words with no
// underscore after it; the value runs to the last quote before the next comma.
const rule& jsonRule() {
  static const rule r{RE2(R"re((?i)"([^"]*(password|token|apikey)[^"_]*)":\s*"[^\,]*")re", bytewise()),
                      maskJSONValue};
  return r;
}

// The rule above leaves a value holding a comma or an escaped quote, and a
// key with blanks before its colon, partly or wholly in the clear. This one
// runs first and masks every JSON string value of such a key whole; the rule
// above then finds only masked values and leaves them as they are.
const rule& jsonStringRule() {
  static const rule r{
      RE2(R"re((?i)"([^"]*(password|token|apikey)[^"_]*)"\s*:\s*"(?:[^"\\]|\\.)*")re", bytewise()),
      maskJSONValue, true};
  return r;
}

// Whether a JSON string value could be a key of the JSON rules: it holds one
// of their words. Most values do not, and for them the check below costs no
// second search.
bool holdsKeyWord(std::string_view value) {
  static constexpr std::string_view words[] = {"password", "token", "apikey"};
  for (size_t i = 0; i < value.size(); ++i) {
    for (std::string_view word : words) {
      if (value.size() - i < word.size()) continue;
      size_t k = 0;
      while (k < word.size() && (value[i + k] | 0x20) == word[k]) ++k;
      if (k == word.size()) return true;
    }
  }
  return false;
}

// Replaces every match, searching on from the end of the last one as a
// global replacement does. No pattern matches an empty text.
void apply(const rule& r, std::string& text) {
  if (!r.pattern.ok()) return;
  const re2::StringPiece whole(text);
  re2::StringPiece match;
  // A match already found at `pos` by the check below, which a search from
  // there would only find again.
  bool found = false;
  size_t pos = 0;
  std::string out;
  while (pos < text.size() &&
         (found || r.pattern.Match(whole, pos, text.size(), RE2::UNANCHORED, &match, 1))) {
    found = false;
    if (out.empty()) out.reserve(text.size());
    const size_t start = static_cast<size_t>(match.data() - text.data());
    out.append(text, pos, start - pos);
    if (r.valueMayBeKey) {
      // In '"a token, "access_token": "secret"' the first quote pairs with the
      // key's opening quote. When the value is itself a key of this rule,
      // the match is left and the search goes on from the value's quote.
      const std::string_view m(match.data(), match.size());
      const size_t valueQuote = m.find('"', m.find('"', 1) + 1);
      size_t after = start + m.size();
      while (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\r' ||
                                     text[after] == '\n' || text[after] == '\f')) {
        ++after;
      }
      re2::StringPiece next;
      if (after < text.size() && text[after] == ':' && holdsKeyWord(m.substr(valueQuote)) &&
          r.pattern.Match(whole, start + valueQuote, text.size(), RE2::ANCHOR_START, &next, 1)) {
        out.append(text, start, valueQuote);
        pos = start + valueQuote;
        match = next;
        found = true;
        continue;
      }
    }
    r.rewrite(std::string_view(match.data(), match.size()), out);
    pos = start + match.size();
    if (match.empty()) break;
  }
  if (pos == 0) return;
  out.append(text, pos, std::string::npos);
  text.swap(out);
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
