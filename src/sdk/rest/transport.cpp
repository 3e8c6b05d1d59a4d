#include "sdk/rest/transport.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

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
  // An internationalised name would go out as raw bytes (to the resolver,
  // in Host:) or be converted only where the HTTP library can and the
  // locale lets it: refused alike everywhere, the ASCII form named.
  if (std::any_of(u.Host.begin(), u.Host.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return base::NewError(
        fmt::format("the host name \"{}\" is not ASCII: give its ASCII form (xn--...)", u.Hostname()));
  }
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

std::optional<size_t> AnnouncedBodySize(std::string_view contentLength) {
  if (contentLength.empty() ||
      !std::all_of(contentLength.begin(), contentLength.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return size_t{0};
  }
  uint64_t n = 0;
  auto [p, ec] = std::from_chars(contentLength.data(), contentLength.data() + contentLength.size(), n);
  if (ec != std::errc() || n > kMaxBodyBytes) return std::nullopt;
  return static_cast<size_t>(n);
}

bool AppendBody(std::string& body, std::string_view piece) {
  constexpr size_t kStep = 1u << 20;
  if (body.size() + piece.size() > kMaxBodyBytes) return false;
  if (body.size() + piece.size() > body.capacity() && body.size() + piece.size() > kStep) {
    body.reserve(kMaxBodyBytes);
  }
  body.append(piece);
  return true;
}

std::string BodyTooLargeText() {
  return fmt::format("response body larger than {} MiB", kMaxBodyBytes >> 20);
}

std::string HeadTooLargeText() {
  return "reply head from server too large";
}

}  // namespace rest
