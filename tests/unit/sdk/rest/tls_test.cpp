// HTTPS through the libcurl transport against a loopback server whose
// certificate comes from a CA made for the test, and where the system keeps
// a certificate store of its own, what replaces it. (The order of the
// system's places and what would hold the TLS library: tls_posix_test.cpp.)
#include <filesystem>

#include <gtest/gtest.h>

#include "base/json_read.h"
#include "platform/cert_places.h"
#include "sdk/rest/client.h"
#include "sdk/rest/curl_transport.h"
#include "sdk/rest/trust_store.h"
#include "support/loopback.h"
#include "support/test_support.h"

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
    ASSERT_FALSE(ca_->caFile.empty()) << "could not make the test CA";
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
    const std::string list = tmp.Path() + platform::CertDirListSeparator() + ca_->hashedDir;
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

// Where the system keeps a certificate store (Windows), it is trusted when
// nothing else is named, and a named file or directory replaces it.
TEST(TrustStore, TheSystemStoreComesLastAndANamedPlaceReplacesIt) {
  TempDir tmp;
  testsupport::WriteFile(tmp.Join("bundle.pem"),
                         "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  std::filesystem::create_directory(tmp.Join("dir"));
  rest::TrustPlaces store;
  store.Store = true;
  using Kind = rest::TrustStore::Kind;
  struct Case {
    std::string bundle, certFile, certDir;
    Kind kind;
  };
  const Case cases[] = {
      {"", "", "", Kind::SystemStore},
      {tmp.Join("bundle.pem"), "", "", Kind::File},
      {"", tmp.Join("bundle.pem"), "", Kind::File},
      {"", "", tmp.Join("dir"), Kind::Directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle + c.certFile + c.certDir);
    rest::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "SSL_CERT_FILE") return c.certFile;
      if (name == "SSL_CERT_DIR") return c.certDir;
      return std::nullopt;
    };
    base::Result<rest::TrustStore> got = rest::ChooseTrustStore(c.bundle, env, store);
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(got.value().kind, c.kind);
  }
}

}  // namespace
