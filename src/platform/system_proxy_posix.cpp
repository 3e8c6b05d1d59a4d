#include "platform/system_proxy.h"

namespace platform {

// The proxy variables of the environment are the only settings here; the
// HTTP library reads them itself.
std::optional<SystemProxySettings> SystemProxyFor(const std::string&, std::chrono::milliseconds) {
  return std::nullopt;
}

}  // namespace platform
