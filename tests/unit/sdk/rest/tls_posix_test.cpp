// The order of the system's places on POSIX systems, and the trust-store
// files that would hold the TLS library (pipes, endless devices, a bundle
// its user cannot read).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "sdk/rest/trust_store.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace {

using testsupport::TempDir;

// The system's places: a hashed directory before every bundle file (the
// TLS library reads only the certificates a connection needs from it), a
// directory without hashed names passed over, the files in their order.
TEST(TrustStore, OrderOfChoice) {
  TempDir tmp;
  const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  testsupport::WriteFile(tmp.Join("bundle.pem"), pem);
  testsupport::WriteFile(tmp.Join("file.pem"), pem);
  testsupport::WriteFile(tmp.Join("sys1.pem"), "x");
  testsupport::WriteFile(tmp.Join("sys2.pem"), "x");
  for (const char* d : {"dir", "hashed", "plain"}) std::filesystem::create_directory(tmp.Join(d));
  testsupport::WriteFile(tmp.Join("hashed/ca.pem"), "x");
  std::filesystem::create_symlink("ca.pem", tmp.Join("hashed/5ad8a5d6.0"));
  testsupport::WriteFile(tmp.Join("plain/ca-bundle.crt"), "x");
  testsupport::WriteFile(tmp.Join("plain/5ad8a5d6.pem"), "x");
  testsupport::WriteFile(tmp.Join("plain/5ad8a5dx.0"), "x");
  // Debian's layout copied without the files its links lead to.
  std::filesystem::create_directory(tmp.Join("dangling"));
  std::filesystem::create_symlink(tmp.Join("absent/ca.pem"), tmp.Join("dangling/5ad8a5d6.0"));
  std::filesystem::create_directory(tmp.Join("dangling/5ad8a5d7.0"));
  testsupport::WriteFile(tmp.Join("dangling/ca-certificates.crt"), "x");
  testsupport::WriteFile(tmp.Join("trusted.crt"),
                         "-----BEGIN TRUSTED CERTIFICATE-----\nMIIB\n-----END TRUSTED CERTIFICATE-----\n");
  using Kind = rest::TrustStore::Kind;
  struct Case {
    const char* bundle;
    const char* certFile;
    const char* certDir;
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    Kind kind;
    const char* path;
  };
  const Case cases[] = {
      {"bundle.pem", "file.pem", "dir", {"hashed"}, {"sys1.pem"}, Kind::File, "bundle.pem"},
      {"", "file.pem", "dir", {"hashed"}, {"sys1.pem"}, Kind::File, "file.pem"},
      {"", "", "dir", {"hashed"}, {"sys1.pem"}, Kind::Directory, "dir"},
      {"", "", "", {"absent", "hashed"}, {"sys1.pem"}, Kind::Directory, "hashed"},
      {"", "", "", {"plain"}, {"sys1.pem"}, Kind::File, "sys1.pem"},
      {"", "", "", {"plain"}, {"absent.pem", "sys2.pem", "sys1.pem"}, Kind::File, "sys2.pem"},
      {"", "", "", {"absent"}, {"absent.pem"}, Kind::None, ""},
      {"",
       "",
       "",
       {"dangling", "plain"},
       {"dangling/ca-certificates.crt"},
       Kind::File,
       "dangling/ca-certificates.crt"},
      {"trusted.crt", "", "", {}, {}, Kind::File, "trusted.crt"},
      {"", "trusted.crt", "", {}, {}, Kind::File, "trusted.crt"},
      {"", "", "", {}, {}, Kind::None, ""},
  };
  auto in = [&](const std::string& name) { return name.empty() ? std::string() : tmp.Join(name); };
  auto all = [&](std::vector<std::string> names) {
    for (std::string& n : names) n = in(n);
    return names;
  };
  for (const auto& c : cases) {
    rest::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "SSL_CERT_FILE") return in(c.certFile);
      if (name == "SSL_CERT_DIR") return in(c.certDir);
      return std::nullopt;
    };
    base::Result<rest::TrustStore> got =
        rest::ChooseTrustStore(in(c.bundle), env, rest::TrustPlaces{all(c.dirs), all(c.files)});
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(got.value().kind, c.kind) << c.bundle << c.certFile << c.certDir << c.path;
    EXPECT_EQ(got.value().path, in(c.path));
  }
  rest::EnvLookup none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_FALSE(rest::ChooseTrustStore(tmp.Join("dir"), none, {}).ok()) << "a directory is not a bundle file";

  // SSL_CERT_DIR may list directories, each of which must be one.
  const std::string list = tmp.Join("dir") + ":" + tmp.Join("hashed");
  rest::EnvLookup listed = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "SSL_CERT_DIR") return list;
    return std::nullopt;
  };
  base::Result<rest::TrustStore> got = rest::ChooseTrustStore("", listed, {});
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got.value().kind, Kind::Directory);
  EXPECT_EQ(got.value().path, list);
  const std::string badList = tmp.Join("hashed") + ":" + tmp.Join("absent");
  listed = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "SSL_CERT_DIR") return badList;
    return std::nullopt;
  };
  got = rest::ChooseTrustStore("", listed, {});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(),
            "the CA certificate directory '" + tmp.Join("absent") + "' (SSL_CERT_DIR) does not exist");
}

// A hashed name the TLS library would open when it looks a certificate up,
// leading to a pipe or an endless device, would hold the request for ever:
// the directory is refused naming it, never read.
TEST(TrustStore, AHashNameThatWouldHoldTheLibraryIsRefused) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.Join("fifo"));
  ASSERT_EQ(::mkfifo(tmp.Join("fifo/5ad8a5d6.0").c_str(), 0600), 0);
  std::filesystem::create_directories(tmp.Join("zero"));
  testsupport::WriteFile(tmp.Join("zero/ca.pem"), "x");
  std::filesystem::create_symlink("ca.pem", tmp.Join("zero/5ad8a5d6.0"));
  std::filesystem::create_symlink("/dev/zero", tmp.Join("zero/5ad8a5d6.1"));
  testsupport::WriteFile(tmp.Join("bundle.pem"), "x");
  rest::EnvLookup none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  for (const auto& [dir, name] :
       {std::pair<std::string, std::string>{"fifo", "5ad8a5d6.0"}, {"zero", "5ad8a5d6.1"}}) {
    SCOPED_TRACE(dir);
    base::Result<rest::TrustStore> got =
        rest::ChooseTrustStore("", none, rest::TrustPlaces{{tmp.Join(dir)}, {tmp.Join("bundle.pem")}});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Message(), "the system's CA certificate directory '" + tmp.Join(dir) + "' holds '" +
                                         name + "', which is not a regular file");
    const std::string named = tmp.Join(dir);
    rest::EnvLookup env = [&](const std::string& var) -> std::optional<std::string> {
      if (var == "SSL_CERT_DIR") return named;
      return std::nullopt;
    };
    got = rest::ChooseTrustStore("", env, {});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Message(), "the CA certificate directory '" + named + "' (SSL_CERT_DIR) holds '" +
                                         name + "', which is not a regular file");
  }
}

// What the TLS library would open and read on its own is checked first: a
// pipe would hold it forever, a huge bundle for seconds on every attempt.
TEST(TrustStore, NamedFilesThatWouldHoldTheLibraryAreRefused) {
  TempDir tmp;
  ASSERT_EQ(::mkfifo(tmp.Join("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(tmp.Join("dir"));
  testsupport::WriteFile(tmp.Join("file.pem"), "x");
  // A DER certificate, or a key, is no bundle the TLS library can read.
  testsupport::WriteFile(tmp.Join("cert.der"), std::string("\x30\x82\x01\x0a", 4));
  testsupport::WriteFile(tmp.Join("key.pem"),
                         "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
  // Sparse: one byte more than the limit, none of it on disk.
  testsupport::WriteFile(tmp.Join("huge.pem"), "");
  ASSERT_EQ(::truncate(tmp.Join("huge.pem").c_str(), static_cast<off_t>(rest::kMaxCABundleBytes + 1)), 0);
  struct Case {
    const char* bundle;  // the ca-bundle setting
    const char* var;     // or this environment variable
    const char* value;
    const char* message;  // "{}" stands for the path
  };
  const Case cases[] = {
      {"fifo", "", "", "the CA certificate file '{}' (setting ca-bundle) is not a regular file"},
      {"dir", "", "", "the CA certificate file '{}' (setting ca-bundle) is not a regular file"},
      {"huge.pem", "", "", "the CA certificate file '{}' (setting ca-bundle) is larger than 8 MiB"},
      {"cert.der", "", "",
       "the CA certificate file '{}' (setting ca-bundle) holds no PEM certificate (-----BEGIN "
       "CERTIFICATE-----)"},
      {"key.pem", "", "",
       "the CA certificate file '{}' (setting ca-bundle) holds no PEM certificate (-----BEGIN "
       "CERTIFICATE-----)"},
      {"", "SSL_CERT_FILE", "file.pem",
       "the CA certificate file '{}' (SSL_CERT_FILE) holds no PEM certificate (-----BEGIN CERTIFICATE-----)"},
      {"", "SSL_CERT_FILE", "fifo", "the CA certificate file '{}' (SSL_CERT_FILE) is not a regular file"},
      {"", "SSL_CERT_FILE", "huge.pem", "the CA certificate file '{}' (SSL_CERT_FILE) is larger than 8 MiB"},
      {"", "SSL_CERT_DIR", "file.pem", "the CA certificate directory '{}' (SSL_CERT_DIR) is not a directory"},
      {"", "SSL_CERT_DIR", "fifo", "the CA certificate directory '{}' (SSL_CERT_DIR) is not a directory"},
  };
  for (const Case& c : cases) {
    std::string path = tmp.Join(*c.bundle ? c.bundle : c.value);
    SCOPED_TRACE(path);
    rest::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == c.var) return path;
      return std::nullopt;
    };
    base::Result<rest::TrustStore> got = rest::ChooseTrustStore(*c.bundle ? path : "", env, {});
    ASSERT_FALSE(got.ok());
    std::string want = c.message;
    EXPECT_EQ(got.error().Message(), want.replace(want.find("{}"), 2, path));
  }
}

// A bundle its user cannot read is named as such before any connection.
TEST(TrustStore, AnUnreadableBundleIsNamed) {
  auto outcome = testsupport::RunUnprivileged([]() -> std::string {
    TempDir tmp;
    std::string path = tmp.Join("bundle.pem");
    testsupport::WriteFile(path, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
    if (::chmod(path.c_str(), 0) != 0) return "chmod failed";
    rest::EnvLookup none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    base::Result<rest::TrustStore> got = rest::ChooseTrustStore(path, none, {});
    if (got.ok()) return "an unreadable bundle was accepted";
    const std::string want = "the CA certificate file '" + path + "' (setting ca-bundle) ";
    if (got.error().Message().rfind(want, 0) != 0) return "unexpected error: " + got.error().Message();
    return "";
  });
  if (!outcome.ran) GTEST_SKIP() << "privileges could not be dropped";
  EXPECT_EQ(outcome.failure, "");
}

TEST(TrustStore, LibraryFilesFromTheEnvironmentMustBeRegularFiles) {
  TempDir tmp;
  ASSERT_EQ(::mkfifo(tmp.Join("fifo").c_str(), 0600), 0);
  testsupport::WriteFile(tmp.Join("openssl.cnf"), "# nothing\n");
  struct Case {
    const char* var;
    std::string value;
    bool readsConfig;     // whether the TLS library reads OPENSSL_CONF
    const char* message;  // empty when accepted
  };
  const Case cases[] = {
      {"OPENSSL_CONF", tmp.Join("fifo"), true,
       "the TLS configuration file '{}' (OPENSSL_CONF) is not a regular file"},
      {"OPENSSL_CONF", tmp.Path(), true,
       "the TLS configuration file '{}' (OPENSSL_CONF) is not a regular file"},
      {"SSLKEYLOGFILE", tmp.Join("fifo"), true,
       "the TLS key log file '{}' (SSLKEYLOGFILE) is not a regular file"},
      {"OPENSSL_CONF", tmp.Join("openssl.cnf"), true, ""},
      {"OPENSSL_CONF", tmp.Join("missing"), true, ""},
      {"SSLKEYLOGFILE", tmp.Join("missing"), true, ""},
      {"SSLKEYLOGFILE", "/dev/null", true, ""},
      // A library that never reads its configuration is not held by it.
      {"OPENSSL_CONF", tmp.Join("fifo"), false, ""},
      {"OPENSSL_CONF", tmp.Path(), false, ""},
      {"SSLKEYLOGFILE", tmp.Join("fifo"), false,
       "the TLS key log file '{}' (SSLKEYLOGFILE) is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + (c.readsConfig ? " (read)" : " (not read)"));
    rest::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == c.var) return c.value;
      return std::nullopt;
    };
    base::Err err = rest::CheckTLSLibraryFiles(env, c.readsConfig);
    std::string want = c.message;
    if (!want.empty()) want.replace(want.find("{}"), 2, c.value);
    EXPECT_EQ(err ? err.Message() : "", want);
  }
}

}  // namespace
