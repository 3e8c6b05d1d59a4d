// The production transport: libcurl, loaded with the platform's shared
// library loader on the first request, so that commands which send nothing
// never map it or the libraries it pulls in. Certificates are always
// verified; proxies come from the standard environment variables (libcurl's
// own handling).
#pragma once

#include <memory>
#include <string>

#include "sdk/rest/transport.h"

namespace rest {

struct CurlOptions {
  // The ca-bundle setting; when empty, the environment variable
  // CKX_CA_BUNDLE. See trust_store.h for the order after it.
  std::string CABundle;
  // The library to load; empty means the platform's libcurl.
  std::string LibraryFile;
};

std::shared_ptr<Transport> NewCurlTransport(CurlOptions options);

}  // namespace rest
