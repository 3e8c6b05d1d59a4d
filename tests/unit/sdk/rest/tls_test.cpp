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
    const char* message;  // empty when accepted
  };
  const Case cases[] = {
      {"OPENSSL_CONF", tmp.Join("fifo"),
       "the TLS configuration file '{}' (OPENSSL_CONF) is not a regular file"},
      {"SSLKEYLOGFILE", tmp.Join("fifo"), "the TLS key log file '{}' (SSLKEYLOGFILE) is not a regular file"},
      {"OPENSSL_CONF", tmp.Join("openssl.cnf"), ""},
      {"OPENSSL_CONF", tmp.Join("missing"), ""},
      {"SSLKEYLOGFILE", tmp.Join("missing"), ""},
      {"SSLKEYLOGFILE", "/dev/null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    rest::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == c.var) return c.value;
      return std::nullopt;
    };
    base::Err err = rest::CheckTLSLibraryFiles(env);
    std::string want = c.message;
    if (!want.empty()) want.replace(want.find("{}"), 2, c.value);
    EXPECT_EQ(err ? err.Message() : "", want);
  }
}

}  // namespace
