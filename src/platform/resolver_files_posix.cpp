/*
 * Lists the fixed configuration files the C library's resolver reads on POSIX.
 */
#include "platform/resolver_files.h"

namespace platform {

std::vector<std::string> ResolverFiles() {
  return {"/etc/resolv.conf", "/etc/nsswitch.conf", "/etc/host.conf", "/etc/svc.conf", "/etc/hosts"};
}

}  // namespace platform
