// Small string helpers shared by every unit.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace strs {

// Removes ASCII white space (blank, tab, CR, LF, VT, FF) at both ends.
std::string TrimSpace(std::string_view s);
std::vector<std::string> Split(std::string_view s, std::string_view sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);
bool Contains(std::string_view s, std::string_view part);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// The parts joined with nothing between them, in one allocation.
std::string Concat(std::initializer_list<std::string_view> parts);

}  // namespace strs
