// What the HTTP library is told from the system's proxy settings
// (platform/system_proxy.h), which name proxies and bypasses in the system's
// own forms.
#pragma once

#include <optional>
#include <string>

#include "platform/system_proxy.h"

namespace rest {

struct ProxyChoice {
  // The proxy, "host:port" or "scheme://host:port".
  std::string Proxy;
  // The bypass list in libcurl's form: names and domains separated by ",",
  // for the hosts a redirect may lead to.
  std::string NoProxy;
};

// The proxy for a request of this scheme to host: the entry for the scheme
// ("https=host:port"), else the first entry for every scheme; nothing when
// none applies or the bypass list names the host (a name, a pattern with
// "*", or "<local>" for a name without a dot; letter case aside).
std::optional<ProxyChoice> ChooseSystemProxy(const platform::SystemProxySettings& settings,
                                             const std::string& scheme, const std::string& host);

}  // namespace rest
