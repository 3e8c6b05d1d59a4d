// Base64 (RFC 4648): the standard alphabet with "=" padding, and the URL-safe one.
#pragma once

#include <string>
#include <string_view>

namespace base64 {

std::string StdEncode(std::string_view data);
// The URL-safe alphabet ("-" and "_"), without the "=" fill unless pad.
std::string URLEncode(std::string_view data, bool pad = false);

}  // namespace base64
