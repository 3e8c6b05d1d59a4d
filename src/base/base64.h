// Standard base64 (RFC 4648 alphabet with "=" padding).
#pragma once

#include <string>
#include <string_view>

namespace base64 {

std::string StdEncode(std::string_view data);

}  // namespace base64
