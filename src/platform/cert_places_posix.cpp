/*
 * Gives the Linux places in lookup order: two hashed directories, then four bundle files; Store
 * stays false.
 */
#include "platform/cert_places.h"

namespace platform {

CertPlaces SystemCertPlaces() {
  return {{"/etc/ssl/certs", "/etc/pki/tls/certs"},
          {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/ca-bundle.pem",
           "/etc/ssl/cert.pem"}};
}

}  // namespace platform

namespace platform {

char CertDirListSeparator() {
  return ':';
}

}  // namespace platform
