// What only sending a request needs: the TLS library's configuration and
// certificates, the resolver's files, a network socket. A run that sends
// nothing does none of it, so HTTP costs such a run nothing.
#pragma once

#include <string>
#include <vector>

#include "e2e/file_safety.h"

namespace e2e {

// The lines of a run's trace (TraceCalls of HTTPWorkCalls) that show such
// work.
inline constexpr const char* kHTTPWorkCalls = "open,openat,socket,connect";
inline std::vector<std::string> HTTPWork(const std::vector<std::string>& trace) {
  static const char* const signs[] = {"/etc/ssl",   "/etc/pki",       "openssl.cnf", "resolv.conf",
                                      "/etc/hosts", "socket(AF_INET", "connect("};
  std::vector<std::string> found;
  for (const std::string& line : trace) {
    for (const char* sign : signs) {
      if (line.find(sign) != std::string::npos) {
        found.push_back(line);
        break;
      }
    }
  }
  return found;
}

}  // namespace e2e
