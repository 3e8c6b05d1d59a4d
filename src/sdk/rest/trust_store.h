// Which certificates a TLS connection trusts: the ca-bundle setting (a PEM
// file), then SSL_CERT_FILE, then SSL_CERT_DIR, then the platform's hashed
// certificate directory when it exists, then libcurl's built-in default. A
// hashed directory is looked up per certificate, which is much cheaper than
// parsing a whole bundle file on every run.
#pragma once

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

// caBundle is the ca-bundle setting (empty when unset). A named file or
// directory that does not exist is an error, never a fallback.
base::Result<TrustStore> ChooseTrustStore(const std::string& caBundle, const EnvLookup& env,
                                          const std::string& systemDir);

}  // namespace rest
