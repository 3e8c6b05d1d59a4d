// The transport of the system the program runs on: libcurl on POSIX,
// WinHTTP on Windows. Both verify certificates, take proxies from the
// environment, and follow the same rules for time-outs, redirects and sizes
// (transport.h).
#pragma once

#include <memory>
#include <string>

#include "sdk/rest/transport.h"

namespace rest {

struct SystemTransportOptions {
  // The ca-bundle setting; when empty, the environment variable
  // CKX_CA_BUNDLE. Windows trusts only the system's certificate store: there
  // a bundle is refused with an error, never ignored.
  std::string CABundle;
};

std::shared_ptr<Transport> NewSystemTransport(SystemTransportOptions options);

}  // namespace rest
