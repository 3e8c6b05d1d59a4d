// Which certificates a TLS connection trusts: the ca-bundle setting (a PEM
// file), then SSL_CERT_FILE, then SSL_CERT_DIR, then the platform's hashed
// certificate directory when it exists, then libcurl's built-in default. A
// hashed directory is looked up per certificate, which is much cheaper than
// parsing a whole bundle file on every run.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"

namespace rest {

struct TrustStore {
  enum class Kind { BuiltIn, File, Directory };
  Kind kind = Kind::BuiltIn;
  std::string path;
};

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

// caBundle is the ca-bundle setting (empty when unset). A named file or
// directory that does not exist is an error, never a fallback; so is a file
// that is no regular file (a pipe would hold the TLS library forever) or
// one larger than kMaxCABundleBytes or holding no PEM certificate
// (CheckCABundle), and a directory that is none.
base::Result<TrustStore> ChooseTrustStore(const std::string& caBundle, const EnvLookup& env,
                                          const std::string& systemDir);

// The files the TLS library opens on its own when it starts, named by the
// environment: OPENSSL_CONF (its configuration, read whole) and
// SSLKEYLOGFILE (a key log it appends to). Either may be missing; one that
// exists must be a regular file (the key log also a terminal or a device
// such as /dev/null), since opening a pipe would hold the run forever.
base::Err CheckTLSLibraryFiles(const EnvLookup& env);

}  // namespace rest
