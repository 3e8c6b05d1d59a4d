// The proxy settings the system keeps for itself (Windows), the fallback of
// a request whose environment names no proxy.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// Proxy settings as the system writes them.
struct SystemProxySettings {
  // One proxy for every scheme ("host:port"), or one per scheme
  // ("http=host:port;https=host:port"); a list tried in order.
  std::string Proxies;
  // Names and patterns ("*.example.com", "10.*") separated by ";" or white
  // space; "<local>" stands for every name without a dot.
  std::string Bypass;
};

// The settings that apply to a request to url: those automatic detection or
// a configuration script finds, where the user's settings ask for them,
// else the user's own proxy, else the machine's default. Nothing where
// they say to connect directly, and on systems that keep no such settings.
// timeout bounds the download of a configuration script (zero: the
// system's bound).
std::optional<SystemProxySettings> SystemProxyFor(const std::string& url, std::chrono::milliseconds timeout);

}  // namespace platform
