// Ordering of dotted version texts such as "0.1.1", lenient about parts that
// are not numbers, for telling which SDK last wrote the host's file.
#pragma once

#include <string_view>

namespace coreconfig {

// 1 when a is the later version, -1 when b is, 0 when equal. Parts are
// compared as whole numbers position by position; a missing part or one that
// is not a whole number counts as 0, so "0.1.1.0" equals "0.1.1" and "1.a"
// equals "1.0".
int CompareVersion(std::string_view a, std::string_view b);

}  // namespace coreconfig
