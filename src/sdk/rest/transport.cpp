#include "sdk/rest/transport.h"

#include <fmt/format.h>

namespace rest {

base::Result<url::URL> CheckRequest(const HTTPRequest& request) {
  base::Result<url::URL> parsed = url::Parse(request.URL);
  if (!parsed.ok()) return parsed;
  const url::URL& u = parsed.value();
  if (u.Scheme != "http" && u.Scheme != "https") {
    return base::NewError(fmt::format("unsupported protocol scheme \"{}\"", u.Scheme));
  }
  if (u.Host.empty()) return base::NewError("no host in request URL");
  for (const auto& [name, values] : request.header) {
    for (unsigned char c : name) {
      if (!IsTokenChar(c)) return base::NewError(fmt::format("invalid header field name \"{}\"", name));
    }
    for (const std::string& v : values) {
      if (!ValidHeaderValue(v))
        return base::NewError(fmt::format("invalid header field value for \"{}\"", name));
    }
  }
  return parsed;
}

}  // namespace rest
