#include "sdk/rest/shown_url.h"

#include "base/strings.h"
#include "base/url.h"
#include "sdk/trace/trace.h"

namespace rest {

namespace {

constexpr size_t kShortestMaskedAlone = 4;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded; anything else, a malformed escape included, as is.
std::string percentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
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
  std::string decoded = percentDecoded(password);
  if (decoded.size() >= kShortestMaskedAlone) text = strs::ReplaceAll(text, decoded, trace::MaskText);
  return text;
}

}  // namespace rest
