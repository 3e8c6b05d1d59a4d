/*
 * Finds the proxy Windows would use for a URL. The current user's settings come first, with
 * automatic detection or a configuration script run through a private WinHTTP session when they
 * ask for it. Next comes the user's fixed proxy, then the machine's default WinHTTP proxy. WinHTTP
 * hands back strings the caller must free; take converts each one to UTF-8 and frees it, so every
 * such string is passed to take once.
 */
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <climits>

#include "platform/system_proxy.h"
#include "platform/wide_windows.h"

namespace platform {

namespace {

// A string WinHTTP allocated for the caller, freed once read.
std::string take(LPWSTR text) {
  if (!text) return {};
  std::string out = Narrow(text);
  GlobalFree(text);
  return out;
}

class session {
 public:
  // The session is opened with no proxy, so fetching a configuration script does not itself go
  // through one. A failed open leaves h_ null, which automatic reports as no answer.
  session()
      : h_(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                       0)) {}
  ~session() {
    if (h_) WinHttpCloseHandle(h_);
  }
  session(const session&) = delete;
  session& operator=(const session&) = delete;
  HINTERNET get() const { return h_; }

 private:
  HINTERNET h_;
};

// What automatic detection or the configuration script says for url:
// a proxy, a direct connection (nothing), or no answer.
enum class found { Proxy, Direct, NoAnswer };

found automatic(const std::wstring& url, const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& user,
                std::chrono::milliseconds timeout, SystemProxySettings& out) {
  session s;
  if (!s.get()) return found::NoAnswer;
  if (timeout.count() > 0) {
    // The timeout is clamped to INT_MAX milliseconds and applied alike to resolving, connecting,
    // sending and receiving.
    int ms = static_cast<int>(std::min<long long>(timeout.count(), INT_MAX));
    WinHttpSetTimeouts(s.get(), ms, ms, ms, ms);
  }
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  if (user.fAutoDetect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (user.lpszAutoConfigUrl) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = user.lpszAutoConfigUrl;
  }
  // Credentials are never sent to fetch a script.
  options.fAutoLogonIfChallenged = FALSE;
  WINHTTP_PROXY_INFO info = {};
  if (!WinHttpGetProxyForUrl(s.get(), url.c_str(), &options, &info)) return found::NoAnswer;
  std::string proxies = take(info.lpszProxy);
  std::string bypass = take(info.lpszProxyBypass);
  // Both strings are freed before deciding. An answer that is not a named proxy, or that names an
  // empty list, means connect directly.
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || proxies.empty()) return found::Direct;
  out = {std::move(proxies), std::move(bypass)};
  return found::Proxy;
}

}  // namespace

std::optional<SystemProxySettings> SystemProxyFor(const std::string& url, std::chrono::milliseconds timeout) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user = {};
  if (WinHttpGetIEProxyConfigForCurrentUser(&user)) {
    std::string fixed = take(user.lpszProxy);
    std::string fixedBypass = take(user.lpszProxyBypass);
    SystemProxySettings settings;
    found answer = found::NoAnswer;
    if (user.fAutoDetect || user.lpszAutoConfigUrl) answer = automatic(Widen(url), user, timeout, settings);
    // The script URL is freed only here, after automatic has read it through user.
    take(user.lpszAutoConfigUrl);
    if (answer == found::Proxy) return settings;
    // A direct answer from detection or the script wins over the user's fixed proxy; only no
    // answer falls through to the fixed proxy.
    if (answer == found::Direct) return std::nullopt;
    if (!fixed.empty()) return SystemProxySettings{std::move(fixed), std::move(fixedBypass)};
  }
  // The machine's own setting (netsh winhttp set proxy).
  WINHTTP_PROXY_INFO machine = {};
  if (WinHttpGetDefaultProxyConfiguration(&machine)) {
    std::string proxies = take(machine.lpszProxy);
    std::string bypass = take(machine.lpszProxyBypass);
    if (machine.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !proxies.empty())
      return SystemProxySettings{std::move(proxies), std::move(bypass)};
  }
  return std::nullopt;
}

}  // namespace platform
