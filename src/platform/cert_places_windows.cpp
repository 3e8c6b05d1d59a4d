#include "platform/cert_places.h"

namespace platform {

// WinHTTP trusts the system's certificate store.
CertPlaces SystemCertPlaces() {
  return {};
}

}  // namespace platform
