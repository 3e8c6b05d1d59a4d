// How a stored setting converts to the kind a caller asks for. Settings are
// plain JSON values, so a number may be asked for as text, a text such as
// "0x10" as an integer, and so on.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pluginconfig {

// The kind of a stored value as error messages name it: string, float64,
// bool, []interface {}, map[string]interface {} (and <nil> for null).
std::string KindName(const nlohmann::json& value);

// A text unchanged; true/false; a number in plain decimal notation with the
// fewest digits that read back to it (3, 2.5, never 3.0 or 2.5e+00).
std::optional<std::string> ToText(const nlohmann::json& value);
// A boolean; or one of the texts 1 t T TRUE true True / 0 f F FALSE false False.
std::optional<bool> ToBool(const nlohmann::json& value);
// A number truncated toward zero; or a text holding a signed integer literal
// with an optional base prefix (0x, 0b, 0o or a leading 0). Must fit an int.
std::optional<int> ToInt(const nlohmann::json& value);
// A number; or a text holding a decimal or exponent floating-point literal.
std::optional<double> ToFloat(const nlohmann::json& value);

}  // namespace pluginconfig
