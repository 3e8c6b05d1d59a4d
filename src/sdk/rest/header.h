// HTTP header maps: names in canonical form (first letter and every letter
// after a hyphen upper-case, the rest lower-case), values in order.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rest {

using Header = std::map<std::string, std::vector<std::string>>;

// "x-auth-refresh-token" -> "X-Auth-Refresh-Token". A name holding a byte
// that may not appear in a header name is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

// Whether a byte may appear in a header name (an HTTP token character).
bool IsTokenChar(unsigned char c);

// The first value under the name, or the empty text.
std::string HeaderGet(const Header& h, std::string_view name);
void HeaderAdd(Header& h, std::string_view name, std::string value);
void HeaderSet(Header& h, std::string_view name, std::string value);

// Whether a value may be sent as is: no control character but the tab.
bool ValidHeaderValue(std::string_view v);

// Whether the header carries credentials (Authorization or an X-Auth
// header): such a request never follows a redirect to another listener.
bool CarriesCredentials(const Header& h);

}  // namespace rest
