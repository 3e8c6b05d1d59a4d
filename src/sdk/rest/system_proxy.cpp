#include "sdk/rest/system_proxy.h"

#include <string_view>
#include <vector>

#include "base/strings.h"

namespace rest {

namespace {

// The entries of a list separated by ";" or white space.
std::vector<std::string> entries(const std::string& list) {
  std::vector<std::string> out;
  std::string current;
  for (char c : list) {
    if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// Whether text matches a pattern in which "*" stands for any run of
// characters. Iterative, with one point to come back to: linear in the
// pattern times the text at worst.
bool matches(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool isIPv6Literal(const std::string& host) {
  return host.find(':') != std::string::npos;
}

}  // namespace

std::optional<ProxyChoice> ChooseSystemProxy(const platform::SystemProxySettings& settings,
                                             const std::string& scheme, const std::string& host) {
  std::string name = strs::ToLower(host);
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  ProxyChoice choice;
  std::vector<std::string> names;
  for (const std::string& entry : entries(settings.Bypass)) {
    std::string pattern = strs::ToLower(entry);
    if (pattern == "<local>") {
      if (name.find('.') == std::string::npos && !isIPv6Literal(name)) return std::nullopt;
      continue;
    }
    if (matches(pattern, name)) return std::nullopt;
    // What libcurl's list can say: a name, or a domain with its subdomains.
    std::string_view plain = pattern;
    if (plain.starts_with("*.")) plain.remove_prefix(1);
    if (plain.find('*') == std::string_view::npos && !plain.empty()) names.emplace_back(plain);
  }
  std::string any;
  for (const std::string& entry : entries(settings.Proxies)) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      if (any.empty()) any = entry;
      continue;
    }
    if (choice.Proxy.empty() &&
        strs::ToLower(std::string_view(entry).substr(0, eq)) == strs::ToLower(scheme)) {
      choice.Proxy = entry.substr(eq + 1);
    }
  }
  if (choice.Proxy.empty()) choice.Proxy = std::move(any);
  if (choice.Proxy.empty()) return std::nullopt;
  for (size_t i = 0; i < names.size(); ++i) choice.NoProxy += (i ? "," : "") + names[i];
  return choice;
}

}  // namespace rest
