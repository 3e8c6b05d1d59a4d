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

// Parses a whole JSON text; nullopt when it is not valid JSON.
std::optional<nlohmann::json> Parse(std::string_view text);

}  // namespace jsontext
