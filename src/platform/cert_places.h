// Where the operating system keeps its trusted CA certificates.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct CertPlaces {
  // Hashed certificate directories, tried first.
  std::vector<std::string> Directories;
  // Bundle files, in the order tried.
  std::vector<std::string> Files;
  // Whether the system keeps them in a certificate store of its own, which
  // the TLS library reads when no file or directory is named (Windows).
  bool Store = false;
};

// The places Linux distributions use: Debian, Ubuntu and Alpine keep a
// hashed /etc/ssl/certs and a bundle in it; Fedora and RHEL a bundle in
// /etc/pki/tls/certs; SUSE /etc/ssl/ca-bundle.pem; others
// /etc/ssl/cert.pem. On Windows, the system's certificate store only.
CertPlaces SystemCertPlaces();

// What separates the directories of an SSL_CERT_DIR list, as the TLS
// library reads it: ":" on POSIX, ";" on Windows (whose paths hold ":").
char CertDirListSeparator();

}  // namespace platform
