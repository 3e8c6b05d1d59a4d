// Masking of credentials in texts before they are traced: header values of
// Authorization and X-Auth-*, form and query values named after a password
// or token, and JSON string values whose key names one.
#pragma once

#include <string>
#include <string_view>

namespace trace {

// The text with every credential replaced by MaskText. The patterns are
// compiled on first use; matching takes time linear in the text.
std::string Sanitize(std::string_view text);

}  // namespace trace
