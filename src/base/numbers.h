// The one reading of each plain text format that several units accept:
// whole decimal numbers and the boolean words.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// An optional sign ("+" or "-") followed by one or more decimal digits and
// nothing else; nullopt for any other text and for a value beyond 64 bits.
std::optional<int64_t> ParseInteger(std::string_view text);

// 1, t, T, true, TRUE, True and their false counterparts 0, f, F, false,
// FALSE, False; nullopt for any other text.
std::optional<bool> ParseBool(std::string_view text);

}  // namespace base
