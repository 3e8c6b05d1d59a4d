// Which certificates a TLS connection trusts: the ca-bundle setting (a PEM
// file), then SSL_CERT_FILE, then SSL_CERT_DIR, then the first of the places
// the system keeps its certificates in: a hashed certificate directory
// before a bundle file, since the TLS library reads from a hashed directory
// only the certificates a connection needs, while it parses a bundle whole
// on every connection.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "platform/cert_places.h"

namespace rest {

struct TrustStore {
  // None: no certificates anywhere; a request that needs them fails with
  // NoTrustStoreText. SystemStore: the system's own certificate store
  // (Windows), read by the TLS library.
  enum class Kind { None, File, Directory, SystemStore };
  Kind kind = Kind::None;
  std::string path;
};

// Where the system keeps its trusted certificates, in the order they are
// tried: every directory first (one counts only when a hashed name in it
// leads to a certificate file, as the TLS library looks certificates up by
// hash), then the files.
using TrustPlaces = platform::CertPlaces;

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The largest certificate bundle file accepted: Debian's bundle of every
// trusted root is about 220 KB, so this leaves room for forty times that,
// while the TLS library, which parses the whole file on every connection
// outside any time-out, still loads it in about two seconds.
inline constexpr size_t kMaxCABundleBytes = size_t{8} << 20;

// Checks a file of CA certificates before a TLS library reads it: a regular
// file of at most kMaxCABundleBytes that can be read and holds at least one
// PEM certificate. The error names the file and where it was named (source:
// "setting ca-bundle", "SSL_CERT_FILE").
base::Err CheckCABundle(const std::string& path, const std::string& source);

// caBundle is the ca-bundle setting (empty when unset). SSL_CERT_DIR may
// list directories separated by ":" (";" on Windows), as the TLS library
// reads it. A file or directory named by any of them is trusted instead of
// the system's places, its store included. A named
// file or directory that does not exist is an error, never a fallback; so
// is a file that is no regular file (a pipe would hold the TLS library
// forever) or one larger than kMaxCABundleBytes or holding no PEM
// certificate (CheckCABundle), and a directory that is none. A system place
// that is missing is passed over; one that exists but would hold the TLS
// library the same way (a bundle that is a pipe, a hashed name in a
// directory that leads to one) is an error that names it. Where the system
// keeps a certificate store, it comes last.
base::Result<TrustStore> ChooseTrustStore(const std::string& caBundle, const EnvLookup& env,
                                          const TrustPlaces& system);

// The error text of a request that needs certificates when no place holds
// any: names every place looked at and the settings that choose a bundle.
std::string NoTrustStoreText(const TrustPlaces& system);

// The files the TLS library opens on its own when it starts, named by the
// environment: OPENSSL_CONF (its configuration, read whole, checked only
// when readsConfig says the library reads it) and SSLKEYLOGFILE (a key log
// it appends to). Either may be missing; one that exists must be a regular
// file (the key log also a terminal or a device such as /dev/null), since
// opening a pipe would hold the run forever.
base::Err CheckTLSLibraryFiles(const EnvLookup& env, bool readsConfig);

// Whether the linked HTTP library has the TLS library read its
// configuration file when it starts: the system's libcurl does; the static
// executable's is built not to, and its entry says so before any request.
// The transport checks OPENSSL_CONF only when it is read.
void SetTLSLibraryReadsConfig(bool reads);
bool TLSLibraryReadsConfig();

}  // namespace rest
