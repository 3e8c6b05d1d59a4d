// Where the operating system keeps its trusted CA certificates as files.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct CertPlaces {
  // Hashed certificate directories, tried first.
  std::vector<std::string> Directories;
  // Bundle files, in the order tried.
  std::vector<std::string> Files;
};

// The places Linux distributions use: Debian, Ubuntu and Alpine keep a
// hashed /etc/ssl/certs and a bundle in it; Fedora and RHEL a bundle in
// /etc/pki/tls/certs; SUSE /etc/ssl/ca-bundle.pem; others /etc/ssl/cert.pem.
// Empty on Windows, which keeps them in the system store.
CertPlaces SystemCertPlaces();

}  // namespace platform
