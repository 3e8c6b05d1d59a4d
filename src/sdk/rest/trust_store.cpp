#include "sdk/rest/trust_store.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

namespace rest {

namespace {

bool isFile(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec) && !std::filesystem::is_directory(p, ec);
}

bool isDir(const std::string& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

}  // namespace

base::Result<TrustStore> ChooseTrustStore(const std::string& caBundle, const EnvLookup& env,
                                          const std::string& systemDir) {
  using Kind = TrustStore::Kind;
  if (!caBundle.empty()) {
    if (!isFile(caBundle)) {
      return base::NewError(
          fmt::format("the CA certificate file '{}' (setting ca-bundle) does not exist", caBundle));
    }
    return TrustStore{Kind::File, caBundle};
  }
  std::string file = env("SSL_CERT_FILE").value_or("");
  if (!file.empty()) {
    if (!isFile(file)) {
      return base::NewError(fmt::format("the CA certificate file '{}' (SSL_CERT_FILE) does not exist", file));
    }
    return TrustStore{Kind::File, file};
  }
  std::string dir = env("SSL_CERT_DIR").value_or("");
  if (!dir.empty()) {
    if (!isDir(dir)) {
      return base::NewError(
          fmt::format("the CA certificate directory '{}' (SSL_CERT_DIR) does not exist", dir));
    }
    return TrustStore{Kind::Directory, dir};
  }
  if (!systemDir.empty() && isDir(systemDir)) return TrustStore{Kind::Directory, systemDir};
  return TrustStore{};
}

}  // namespace rest
