// HTTPS through the libcurl transport against a loopback server whose
// certificate comes from a CA made for the test, and the trust-store order.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/json_read.h"
#include "sdk/rest/client.h"
#include "sdk/rest/curl_transport.h"
#include "sdk/rest/trust_store.h"
#include "support/loopback.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class HTTPS : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    ca_ = new testsupport::TestCA(testsupport::MakeTestCA(dir_->Path()));
  }
  static void TearDownTestSuite() {
    delete ca_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_FALSE(ca_->caFile.empty()) << "could not make the test CA with the openssl command";
    server = std::make_unique<testsupport::LoopbackServer>(ca_->serverCert, ca_->serverKey);
    server->server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"hello":"tls"})", "application/json");
    });
    server->Start();
  }

  base::Err get(rest::CurlOptions options = {}) {
    rest::Request r = rest::GetRequest(server->URL() + "/hello");
    std::string hello;
    auto decode = [&hello](const nlohmann::json& j) {
      return jsonread::ReadRecord(j, "a greeting", [&hello](jsonread::Fields& f) { f.Text("hello", hello); });
    };
    auto [resp, err] =
        rest::Client(rest::NewCurlTransport(options)).Do(r, rest::Destination::Decoder(decode));
    if (!err && hello != "tls") return base::NewError("wrong body");
    return err;
  }

  static TempDir* dir_;
  static testsupport::TestCA* ca_;
  std::unique_ptr<testsupport::LoopbackServer> server;
  ScopedEnv e1{"CKX_CA_BUNDLE", nullptr};
  ScopedEnv e2{"SSL_CERT_FILE", nullptr};
  ScopedEnv e3{"SSL_CERT_DIR", nullptr};
  ScopedEnv e4{"https_proxy", nullptr};
  ScopedEnv e5{"HTTPS_PROXY", nullptr};
};
TempDir* HTTPS::dir_ = nullptr;
testsupport::TestCA* HTTPS::ca_ = nullptr;

TEST_F(HTTPS, RefusedWithTheDefaultTrustStore) {
  base::Err err = get();
  // Refused while connecting, in the TLS library's words.
  const auto* failure = err.As<rest::TransportError>();
  ASSERT_NE(failure, nullptr) << err.Message();
  EXPECT_EQ(failure->stage(), rest::TransportError::Stage::Connect) << err.Message();
}

TEST_F(HTTPS, AcceptedWithTheCABundleSettingFromTheEnvironment) {
  ScopedEnv bundle("CKX_CA_BUNDLE", ca_->caFile.c_str());
  base::Err err = get();
  EXPECT_FALSE(err) << err.Message();
}

TEST_F(HTTPS, AcceptedWithTheCABundleOption) {
  rest::CurlOptions options;
  options.CABundle = ca_->caFile;
  base::Err err = get(options);
  EXPECT_FALSE(err) << err.Message();
}

TEST_F(HTTPS, AcceptedWithSSLCertFile) {
  ScopedEnv file("SSL_CERT_FILE", ca_->caFile.c_str());
  base::Err err = get();
  EXPECT_FALSE(err) << err.Message();
}

TEST_F(HTTPS, AcceptedWithAHashedSSLCertDir) {
  ScopedEnv dir("SSL_CERT_DIR", ca_->hashedDir.c_str());
  base::Err err = get();
  EXPECT_FALSE(err) << err.Message();
}

// The forms the TLS library reads that a user may name: a list of hashed
// directories in SSL_CERT_DIR, and a bundle of OpenSSL's trusted form.
TEST_F(HTTPS, AcceptedWithADirectoryListOrATrustedCertificateBundle) {
  TempDir tmp;
  {
    const std::string list = tmp.Path() + ":" + ca_->hashedDir;
    ScopedEnv dir("SSL_CERT_DIR", list.c_str());
    base::Err err = get();
    EXPECT_FALSE(err) << err.Message();
  }
  std::string pem = testsupport::ReadFile(ca_->caFile);
  for (const char* edge : {"-----BEGIN ", "-----END "}) {
    size_t at = pem.find(std::string(edge) + "CERTIFICATE-----");
    ASSERT_NE(at, std::string::npos);
    pem.insert(at + std::string(edge).size(), "TRUSTED ");
  }
  testsupport::WriteFile(tmp.Join("ca.trust.crt"), pem);
  ScopedEnv file("SSL_CERT_FILE", tmp.Join("ca.trust.crt").c_str());
  base::Err err = get();
  EXPECT_FALSE(err) << err.Message();
}

TEST_F(HTTPS, ADirectoryWithoutTheCAIsRefused) {
  TempDir empty;
  ScopedEnv dir("SSL_CERT_DIR", empty.Path().c_str());
  EXPECT_TRUE(get());
}

TEST_F(HTTPS, AMissingNamedStoreIsAnErrorNeverAnUnverifiedConnection) {
  struct Case {
    const char* var;
    const char* message;
  };
  std::string missing = dir_->Join("missing.pem");
  const Case cases[] = {
      {"CKX_CA_BUNDLE", "the CA certificate file '{}' (setting ca-bundle) does not exist"},
      {"SSL_CERT_FILE", "the CA certificate file '{}' (SSL_CERT_FILE) does not exist"},
      {"SSL_CERT_DIR", "the CA certificate directory '{}' (SSL_CERT_DIR) does not exist"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(c.var, missing.c_str());
    base::Err err = get();
    std::string want = c.message;
    want.replace(want.find("{}"), 2, missing);
    EXPECT_EQ(err.Message(), want) << c.var;
  }
}

TEST_F(HTTPS, NoCertificatesAnywhereIsAClearErrorThatNamesThePlaces) {
  rest::CurlOptions options;
  options.SystemPlaces =
      rest::TrustPlaces{{dir_->Join("no-dir")}, {dir_->Join("a.pem"), dir_->Join("b.pem")}};
  EXPECT_EQ(
      get(options).Message(),
      "no CA certificates to verify the server with (none in " + dir_->Join("no-dir") + ", " +
          dir_->Join("a.pem") + " or " + dir_->Join("b.pem") +
          "): name a CA bundle with the ca-bundle setting (CKX_CA_BUNDLE), SSL_CERT_FILE or SSL_CERT_DIR");
  // The same places hold the test CA: found there.
  options.SystemPlaces->Files.push_back(ca_->caFile);
  base::Err err = get(options);
  EXPECT_FALSE(err) << err.Message();
}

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
