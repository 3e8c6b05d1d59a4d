// A certificate authority made at start and a server certificate it signs
// for 127.0.0.1 and localhost, so a client can trust the stand-in's HTTPS
// through one CA file.
#pragma once

#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "base/error.h"

namespace standin {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct ServerIdentity {
  std::unique_ptr<X509, X509Free> caCert;
  std::unique_ptr<X509, X509Free> cert;
  std::unique_ptr<EVP_PKEY, KeyFree> key;
  std::string caPEM;
};

base::Result<std::shared_ptr<ServerIdentity>> MakeServerIdentity();

}  // namespace standin
