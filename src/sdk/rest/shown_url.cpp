#include "sdk/rest/shown_url.h"

#include "base/strings.h"
#include "base/url.h"
#include "sdk/trace/trace.h"

namespace rest {

namespace {

constexpr size_t kShortestMaskedAlone = 4;

// A proxy setting without a scheme, read as the HTTP library reads it.
std::string withScheme(std::string_view proxy) {
  if (proxy.find("://") != std::string_view::npos) return std::string(proxy);
  return "http://" + std::string(proxy);
}

}  // namespace

std::string DisplayURL(std::string_view url) {
  return url::Redacted(url, trace::MaskText);
}

std::string HideURLPassword(std::string text, std::string_view url) {
  std::string_view password = url::Password(url);
  if (password.empty()) return text;
  text = strs::ReplaceAll(text, url, DisplayURL(url));
  if (password.size() >= kShortestMaskedAlone) text = strs::ReplaceAll(text, password, trace::MaskText);
  std::string decoded = url::PercentDecode(password);
  if (decoded.size() >= kShortestMaskedAlone) text = strs::ReplaceAll(text, decoded, trace::MaskText);
  return text;
}

std::string DisplayProxy(std::string_view proxy) {
  if (proxy.find("://") != std::string_view::npos) return DisplayURL(proxy);
  std::string shown = DisplayURL(withScheme(proxy));
  return shown.substr(shown.find("://") + 3);
}

std::string HideProxyPassword(std::string text, std::string_view proxy) {
  if (proxy.find("://") != std::string_view::npos) return HideURLPassword(std::move(text), proxy);
  std::string full = withScheme(proxy);
  if (url::Password(full).empty()) return text;
  // The setting as written, then its password wherever else it shows.
  text = strs::ReplaceAll(text, proxy, DisplayProxy(proxy));
  return HideURLPassword(std::move(text), full);
}

}  // namespace rest
