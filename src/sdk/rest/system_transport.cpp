#include "sdk/rest/system_transport.h"

#include "sdk/rest/curl_transport.h"

namespace rest {

std::shared_ptr<Transport> NewSystemTransport(SystemTransportOptions options) {
  CurlOptions curl;
  curl.CABundle = std::move(options.CABundle);
  return NewCurlTransport(std::move(curl));
}

}  // namespace rest
