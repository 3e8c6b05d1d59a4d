/*
 * Windows names no files or directories; Store alone points the TLS library at the system
 * certificate store.
 */
#include "platform/cert_places.h"

namespace platform {

CertPlaces SystemCertPlaces() {
  CertPlaces places;
  places.Store = true;
  return places;
}

char CertDirListSeparator() {
  return ';';
}

}  // namespace platform
