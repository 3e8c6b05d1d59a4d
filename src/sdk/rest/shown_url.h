// URLs, and the HTTP library's texts about them, as they may be shown on the
// terminal or in the trace: a password in a URL's user information (an
// endpoint setting such as http://user:secret@host/) is masked like every
// other credential.
#pragma once

#include <string>
#include <string_view>

namespace rest {

// The URL with its password replaced by the trace's mask.
std::string DisplayURL(std::string_view url);

// A text about a request to url (the HTTP library's error text) with url
// shown as DisplayURL shows it and its password, as written or %-decoded,
// masked wherever else it appears. A password of a few characters is masked
// only inside the URL: masking it everywhere would garble the text around it.
std::string HideURLPassword(std::string text, std::string_view url);

// The proxy settings of the environment libcurl reads (http_proxy,
// https_proxy, all_proxy and their upper-case forms).
inline constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                  "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

// A proxy setting as it may be shown: like DisplayURL, also when it names
// no scheme ("user:secret@host:3128"), which the HTTP library reads as
// http://.
std::string DisplayProxy(std::string_view proxy);

// HideURLPassword for a proxy setting, which may name no scheme.
std::string HideProxyPassword(std::string text, std::string_view proxy);

}  // namespace rest
