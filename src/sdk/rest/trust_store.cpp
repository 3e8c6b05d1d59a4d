#include "sdk/rest/trust_store.h"

#include <cerrno>
#include <cstdint>

#include <fmt/format.h>

#include "platform/files.h"

namespace rest {

namespace {

// The largest TLS library configuration file accepted; the system's is a
// few kilobytes.
constexpr size_t kMaxLibraryConfigBytes = size_t{1} << 20;

// What is wrong with a path, in the words of the messages below.
std::string problem(const base::Err& err, size_t limit) {
  const auto* fe = err.As<platform::FileError>();
  if (platform::IsNotExist(err) || (fe && fe->Reason().empty() && fe->Errno() == ENOTDIR)) {
    return "does not exist";
  }
  if (fe && !fe->Reason().empty()) {
    if (fe->Errno() == EFBIG) return fmt::format("is larger than {} MiB", limit >> 20);
    return "is " + fe->Reason();
  }
  return "cannot be used: " + err.Message();
}

base::Err checkFile(const std::string& path, const std::string& what, const std::string& source,
                    size_t limit) {
  base::Err err = platform::CheckRegularFile(path, limit);
  if (!err) return {};
  return base::NewError(fmt::format("the {} '{}' ({}) {}", what, path, source, problem(err, limit)));
}

}  // namespace

base::Err CheckCABundle(const std::string& path, const std::string& source) {
  // Checked before it is opened: a pipe would hold the read forever.
  if (base::Err err = checkFile(path, "CA certificate file", source, kMaxCABundleBytes)) return err;
  base::Result<std::string> text = platform::ReadFile(path, kMaxCABundleBytes);
  if (!text.ok()) {
    return base::NewError(fmt::format("the CA certificate file '{}' ({}) {}", path, source,
                                      problem(text.error(), kMaxCABundleBytes)));
  }
  if (text.value().find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    return base::NewError(fmt::format(
        "the CA certificate file '{}' ({}) holds no PEM certificate (-----BEGIN CERTIFICATE-----)", path,
        source));
  }
  return {};
}

base::Result<TrustStore> ChooseTrustStore(const std::string& caBundle, const EnvLookup& env,
                                          const std::string& systemDir) {
  using Kind = TrustStore::Kind;
  if (!caBundle.empty()) {
    if (base::Err err = CheckCABundle(caBundle, "setting ca-bundle")) return err;
    return TrustStore{Kind::File, caBundle};
  }
  std::string file = env("SSL_CERT_FILE").value_or("");
  if (!file.empty()) {
    if (base::Err err = CheckCABundle(file, "SSL_CERT_FILE")) return err;
    return TrustStore{Kind::File, file};
  }
  std::string dir = env("SSL_CERT_DIR").value_or("");
  if (!dir.empty()) {
    if (base::Err err = platform::CheckDirectory(dir)) {
      return base::NewError(
          fmt::format("the CA certificate directory '{}' (SSL_CERT_DIR) {}", dir, problem(err, 0)));
    }
    return TrustStore{Kind::Directory, dir};
  }
  if (!systemDir.empty() && !platform::CheckDirectory(systemDir))
    return TrustStore{Kind::Directory, systemDir};
  return TrustStore{};
}

base::Err CheckTLSLibraryFiles(const EnvLookup& env) {
  std::string config = env("OPENSSL_CONF").value_or("");
  if (!config.empty() && platform::PathExists(config)) {
    if (base::Err err = checkFile(config, "TLS configuration file", "OPENSSL_CONF", kMaxLibraryConfigBytes)) {
      return err;
    }
  }
  std::string keyLog = env("SSLKEYLOGFILE").value_or("");
  if (!keyLog.empty() && platform::PathExists(keyLog) && !platform::IsCharacterDevice(keyLog)) {
    base::Err err = platform::CheckRegularFile(keyLog, SIZE_MAX);
    if (err) {
      return base::NewError(
          fmt::format("the TLS key log file '{}' (SSLKEYLOGFILE) {}", keyLog, problem(err, SIZE_MAX)));
    }
  }
  return {};
}

}  // namespace rest
