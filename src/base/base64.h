// Base64 (RFC 4648): the standard alphabet with "=" padding, and the URL-safe one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base64 {

std::string StdEncode(std::string_view data);
// The URL-safe alphabet ("-" and "_"), without the "=" fill unless pad.
std::string URLEncode(std::string_view data, bool pad = false);
// The reverse of URLEncode without the fill: nullopt for a character outside
// the URL-safe alphabet ("=" included) or a length no encoding has.
std::optional<std::string> URLDecode(std::string_view text);

}  // namespace base64
