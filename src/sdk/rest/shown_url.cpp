#include "sdk/rest/shown_url.h"

#include "base/strings.h"
#include "base/url.h"
#include "sdk/trace/trace.h"

namespace rest {

namespace {

constexpr size_t kShortestMaskedAlone = 4;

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

}  // namespace rest
