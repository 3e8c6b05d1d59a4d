// The transport of the system the program runs on: libcurl over OpenSSL on
// every system, which verifies certificates against the trust store of
// trust_store.h and takes proxies from the environment (and on Windows the
// system's settings); time-outs, redirects and sizes follow transport.h.
#pragma once

#include <memory>
#include <string>

#include "sdk/rest/transport.h"

namespace rest {

struct SystemTransportOptions {
  // The ca-bundle setting; when empty, the environment variable
  // CKX_CA_BUNDLE. A bundle is trusted instead of the system's places (on
  // Windows, its certificate store).
  std::string CABundle;
};

std::shared_ptr<Transport> NewSystemTransport(SystemTransportOptions options);

}  // namespace rest
