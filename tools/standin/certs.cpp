#include "certs.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace standin {
namespace {

base::Err sslError(const std::string& what) {
  char buf[256] = {0};
  // ERR_get_error removes and returns the earliest error queued on this thread.
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  return base::NewError(what + ": " + buf);
}

std::unique_ptr<EVP_PKEY, KeyFree> newKey() {
  return std::unique_ptr<EVP_PKEY, KeyFree>(EVP_EC_gen("P-256"));
}

// The context carries both issuer and subject, which "hash" and "keyid:always" need to read key
// identifiers; no configuration database is used. X509_add_ext stores its own copy, so the
// extension is freed here.
bool addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for the subject's common name and key, valid from an hour
// ago for a day; issuer null makes it self-signed.
std::unique_ptr<X509, X509Free> newCert(const char* commonName, EVP_PKEY* key, X509* issuer) {
  std::unique_ptr<X509, X509Free> cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // Clearing the top bit keeps the serial below 2^127, so its DER integer fits in 16 octets with
  // no leading zero.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  bool ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr;
  BN_free(bn);
  // Version value 2 means X.509 v3, which is required for extensions; the validity window runs
  // from 3600 seconds before now to 86400 seconds after.
  ok = ok && X509_set_version(cert.get(), 2) == 1 &&
       X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
       X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400) && X509_set_pubkey(cert.get(), key) == 1;
  X509_NAME* name = X509_get_subject_name(cert.get());
  ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("sv-standin"), -1, -1, 0) == 1;
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1;
  // A self-signed certificate names itself as its issuer.
  ok = ok && X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) == 1;
  return ok ? std::move(cert) : nullptr;
}

}  // namespace

base::Result<std::shared_ptr<ServerIdentity>> MakeServerIdentity() {
  auto id = std::make_shared<ServerIdentity>();
  auto caKey = newKey();
  id->key = newKey();
  if (!caKey || !id->key) return sslError("cannot make a key");

  id->caCert = newCert("sv-standin CA", caKey.get(), nullptr);
  X509* ca = id->caCert.get();
  // The subject key identifier is added to the CA first, since the server certificate's
  // "keyid:always" authority key identifier fails without it.
  if (!ca || !addExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE") ||
      !addExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !addExt(ca, ca, NID_subject_key_identifier, "hash") || X509_sign(ca, caKey.get(), EVP_sha256()) == 0) {
    return sslError("cannot make the CA certificate");
  }

  // Clients match the address against the subjectAltName entries, so both the IP and localhost are
  // listed; the certificate is signed with the CA key.
  id->cert = newCert("127.0.0.1", id->key.get(), ca);
  X509* cert = id->cert.get();
  if (!cert || !addExt(cert, ca, NID_basic_constraints, "critical,CA:FALSE") ||
      !addExt(cert, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
      !addExt(cert, ca, NID_ext_key_usage, "serverAuth") ||
      !addExt(cert, ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !addExt(cert, ca, NID_authority_key_identifier, "keyid:always") ||
      X509_sign(cert, caKey.get(), EVP_sha256()) == 0) {
    return sslError("cannot make the server certificate");
  }

  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio || PEM_write_bio_X509(bio, ca) != 1) {
    BIO_free(bio);
    return sslError("cannot write the CA certificate");
  }
  char* data = nullptr;
  // The pointer aims into the BIO's own buffer, so the data is copied before BIO_free.
  long len = BIO_get_mem_data(bio, &data);
  id->caPEM.assign(data, static_cast<size_t>(len));
  BIO_free(bio);
  return id;
}

}  // namespace standin
