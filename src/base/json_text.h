// JSON text as the host CLI writes it, so that files shared with the host
// look the same whoever wrote them last: two-space indentation, object keys
// in byte order (or the record's own order), <, > and & escaped as \u003c,
// \u003e and \u0026, numbers in their shortest round-trip form, no line feed
// at the end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json_scan.h"

namespace jsontext {

// Indented text; members of a plain json object come out in byte order of
// their names (the map's own order).
std::string Marshal(const nlohmann::json& value);
// Indented text; members keep the order they were inserted in, for records
// whose field order is part of the file format.
std::string Marshal(const nlohmann::ordered_json& value);

// The compact form (no white space), members in insertion order, with the
// same escaping: what the host reads from a plug-in's standard output.
std::string MarshalCompact(const nlohmann::ordered_json& value);

// A string as a quoted, escaped JSON string. Invalid UTF-8 becomes U+FFFD.
std::string Quote(std::string_view text);

// A floating-point number as the host writes it in JSON: shortest digits that
// read back to the same value, exponent form only below 1e-6 and from 1e21.
std::string FormatJSONFloat(double value);
// A floating-point number in plain decimal notation (never an exponent),
// shortest digits that read back to the same value: 3 -> "3", 2.5 -> "2.5".
std::string FormatPlainFloat(double value);

// The one bound on nesting of every JSON text read from outside; deeper
// text is refused before it is parsed (base/json_scan.h).
using jsonscan::kMaxDepth;

// The text nests objects and arrays deeper than kMaxDepth.
class NestingError : public base::Error {
 public:
  std::string Message() const override;
};

// Parses a whole JSON text read from outside, keeping all that can be read:
// invalid UTF-8 and unpaired surrogate escapes in strings become U+FFFD, a
// number too large for a double becomes null (the only value lost), and -0
// keeps its sign. The error is a NestingError for text nested too deeply,
// or says that the text is not valid JSON. Linear in the text's length; the
// text is copied only where something needs repairing.
base::Result<nlohmann::json> ParseLenient(std::string_view text);

// The text is not JSON; Byte counts from 1 in the repaired text, which
// differs from the original only where a sequence was replaced.
class SyntaxError : public base::Error {
 public:
  explicit SyntaxError(size_t byte) : Byte(byte) {}
  std::string Message() const override;
  size_t Byte;
};

// Reads the first JSON value of a reply as ParseLenient reads a file, so that
// one odd byte in a text loses that text's byte and not the whole reply;
// what follows the value is not read, and -0 reads as the integer 0. The
// error is a NestingError or a SyntaxError.
base::Result<nlohmann::json> ParseFirstLenient(std::string_view text);

// Whether the text is empty, blank, or a JSON text that breaks off where
// it ends (valid so far, cut short): what a reader finds while a writer is
// at work on a file. A text that goes wrong before its end is not.
bool EndsEarly(std::string_view text);

// ParseLenient without the reason; nullopt when the text cannot be read.
std::optional<nlohmann::json> Parse(std::string_view text);

}  // namespace jsontext
