#include "sdk/rest/dump.h"

#include <fmt/format.h>

#include "base/strings.h"
#include "base/url.h"

namespace rest {

base::Result<std::string> DumpRequestHead(const HTTPRequest& request) {
  base::Result<url::URL> parsed = url::Parse(request.URL);
  if (!parsed.ok()) return parsed.error();
  const url::URL& u = parsed.value();
  if (u.Host.empty()) return base::NewError("cannot dump a request without a host");
  std::string out = fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\n", request.Method, u.RequestURI(), u.Host);
  // The header map keeps its names sorted.
  for (const auto& [name, values] : request.header) {
    for (const std::string& v : values) out += fmt::format("{}: {}\r\n", name, v);
  }
  out += "\r\n";
  return out;
}

std::string RenderValue(const Response& r, bool /*detailed*/) {
  std::string headers;
  for (const auto& [name, values] : r.header) {
    if (!headers.empty()) headers += ' ';
    headers += name + ":[" + strs::Join(values, " ") + "]";
  }
  return fmt::format("&{{{} {} {} map[{}]}}", r.Status, r.StatusCode, r.Proto, headers);
}

}  // namespace rest
