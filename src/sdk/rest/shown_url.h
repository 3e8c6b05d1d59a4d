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

}  // namespace rest
