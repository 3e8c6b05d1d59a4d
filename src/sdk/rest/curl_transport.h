// The production transport: libcurl, initialised on the first request, so
// that commands which send nothing never start the TLS library.
// Certificates are always verified; proxies come from the standard
// environment variables (libcurl's own handling), else from the system's
// own settings where it keeps any (Windows: platform/system_proxy.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sdk/rest/transport.h"
#include "sdk/rest/trust_store.h"

namespace rest {

struct CurlOptions {
  // The ca-bundle setting; when empty, the environment variable
  // CKX_CA_BUNDLE. See trust_store.h for the order after it.
  std::string CABundle;
  // The places the system keeps its certificates in; the platform's when
  // unset.
  std::optional<TrustPlaces> SystemPlaces;
};

std::shared_ptr<Transport> NewCurlTransport(CurlOptions options);

}  // namespace rest
