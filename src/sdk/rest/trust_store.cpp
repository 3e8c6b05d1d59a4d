#include "sdk/rest/trust_store.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/files.h"

namespace rest {

namespace {

// The largest TLS library configuration file accepted; the system's is a
// few kilobytes.
constexpr size_t kMaxLibraryConfigBytes = size_t{1} << 20;

// What is wrong with a path, in the words of the messages below.
// Missing, or a path through something that is not a directory.
bool missing(const base::Err& err) {
  const auto* fe = err.As<platform::FileError>();
  return platform::IsNotExist(err) || (fe && fe->Reason().empty() && fe->Errno() == ENOTDIR);
}

std::string problem(const base::Err& err, size_t limit) {
  const auto* fe = err.As<platform::FileError>();
  if (missing(err)) return "does not exist";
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

// Whether a name is one the TLS library looks a certificate up by
// ("5ad8a5d6.0": eight hex digits, a dot, a number).
bool isHashName(const std::string& name) {
  size_t dot = name.find('.');
  if (dot != 8 || dot + 1 >= name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (i < 8 && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    if (i > 8 && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Whether a directory holds a hash name that leads to a certificate file.
// Distributions that keep only a bundle leave other files there, which a
// lookup by hash would never find, and a directory copied without the files
// its links point to holds only dangling names. A hash name that leads to
// something the TLS library would hang on when it looks a certificate up (a
// pipe, a device) is an error naming it; what is wrong is said as "holds
// '<name>', which ...", after the caller's words for the directory. Reads a
// bounded number of entries: a certificate directory holds a few hundred.
base::Result<bool> holdsHashedCertificates(const std::string& dir, const std::string& shownAs) {
  constexpr int kMaxEntries = 20000;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  bool found = false;
  for (int n = 0; !ec && it != end && n < kMaxEntries; it.increment(ec), ++n) {
    std::string name = it->path().filename().string();
    if (!isHashName(name)) continue;
    // Links followed, nothing opened.
    std::error_code statError;
    std::filesystem::file_status st = std::filesystem::status(it->path(), statError);
    switch (st.type()) {
      case std::filesystem::file_type::regular:
        found = true;
        break;
      case std::filesystem::file_type::not_found:
      case std::filesystem::file_type::directory:
      case std::filesystem::file_type::none:
        // Dangling, or nothing the library could read: it passes over it.
        break;
      default:
        return base::NewError(fmt::format("{} holds '{}', which is not a regular file", shownAs, name));
    }
  }
  return found;
}

// The directories of an SSL_CERT_DIR value: one, or a list separated by
// the system's separator as the TLS library reads it.
std::vector<std::string> certDirList(const std::string& value) {
  const char separator = platform::CertDirListSeparator();
  std::vector<std::string> dirs;
  size_t start = 0;
  for (;;) {
    size_t end = value.find(separator, start);
    std::string dir = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) dirs.push_back(std::move(dir));
    if (end == std::string::npos) return dirs;
    start = end + 1;
  }
}

}  // namespace

std::string NoTrustStoreText(const TrustPlaces& system) {
  std::string places;
  std::vector<std::string> all = system.Directories;
  all.insert(all.end(), system.Files.begin(), system.Files.end());
  for (size_t i = 0; i < all.size(); ++i) {
    if (i > 0) places += i + 1 == all.size() ? " or " : ", ";
    places += all[i];
  }
  std::string looked = places.empty() ? "" : fmt::format(" (none in {})", places);
  return "no CA certificates to verify the server with" + looked +
         ": name a CA bundle with the ca-bundle setting (CKX_CA_BUNDLE), SSL_CERT_FILE or SSL_CERT_DIR";
}

base::Err CheckCABundle(const std::string& path, const std::string& source) {
  // Checked before it is opened: a pipe would hold the read forever.
  if (base::Err err = checkFile(path, "CA certificate file", source, kMaxCABundleBytes)) return err;
  base::Result<std::string> text = platform::ReadFile(path, kMaxCABundleBytes);
  if (!text.ok()) {
    return base::NewError(fmt::format("the CA certificate file '{}' ({}) {}", path, source,
                                      problem(text.error(), kMaxCABundleBytes)));
  }
  // OpenSSL's trusted form ("BEGIN TRUSTED CERTIFICATE", a bundle such as
  // Fedora's ca-bundle.trust.crt) is read as well.
  if (text.value().find("-----BEGIN CERTIFICATE-----") == std::string::npos &&
      text.value().find("-----BEGIN TRUSTED CERTIFICATE-----") == std::string::npos) {
    return base::NewError(fmt::format(
        "the CA certificate file '{}' ({}) holds no PEM certificate (-----BEGIN CERTIFICATE-----)", path,
        source));
  }
  return {};
}

base::Result<TrustStore> ChooseTrustStore(const std::string& caBundle, const EnvLookup& env,
                                          const TrustPlaces& system) {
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
  std::string dirs = env("SSL_CERT_DIR").value_or("");
  if (!dirs.empty()) {
    // Every directory of the list must be one; the TLS library searches
    // them in turn.
    std::vector<std::string> list = certDirList(dirs);
    if (list.empty()) list.push_back(dirs);
    for (const std::string& dir : list) {
      std::string shownAs = fmt::format("the CA certificate directory '{}' (SSL_CERT_DIR)", dir);
      if (base::Err err = platform::CheckDirectory(dir)) {
        return base::NewError(fmt::format("{} {}", shownAs, problem(err, 0)));
      }
      if (base::Result<bool> held = holdsHashedCertificates(dir, shownAs); !held.ok()) return held.error();
    }
    return TrustStore{Kind::Directory, dirs};
  }
  for (const std::string& d : system.Directories) {
    if (platform::CheckDirectory(d)) continue;
    base::Result<bool> held =
        holdsHashedCertificates(d, fmt::format("the system's CA certificate directory '{}'", d));
    if (!held.ok()) return held.error();
    if (held.value()) return TrustStore{Kind::Directory, d};
  }
  for (const std::string& f : system.Files) {
    base::Err err = platform::CheckRegularFile(f, kMaxCABundleBytes);
    if (!err) return TrustStore{Kind::File, f};
    if (missing(err)) continue;
    return base::NewError(
        fmt::format("the system's CA certificate file '{}' {}", f, problem(err, kMaxCABundleBytes)));
  }
  if (system.Store) return TrustStore{Kind::SystemStore, ""};
  return TrustStore{};
}

namespace {

std::atomic<bool> tlsLibraryReadsConfig{true};

}  // namespace

void SetTLSLibraryReadsConfig(bool reads) {
  tlsLibraryReadsConfig.store(reads);
}

bool TLSLibraryReadsConfig() {
  return tlsLibraryReadsConfig.load();
}

base::Err CheckTLSLibraryFiles(const EnvLookup& env, bool readsConfig) {
  std::string config = readsConfig ? env("OPENSSL_CONF").value_or("") : std::string();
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
