// Which CA a run trusts for HTTPS, the same on every system: a CA named by
// the ca-bundle setting, SSL_CERT_FILE or a hashed SSL_CERT_DIR is trusted
// instead of the system's own; a server it did not sign, or whose
// certificate names another host, is refused before a request is sent.
#include <atomic>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "e2e/config_run.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace {

using e2e::ConfigCommands;

class TrustedCA : public ConfigCommands {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    ca_ = new testsupport::TestCA(testsupport::MakeTestCA(dir_->Path()));
  }
  static void TearDownTestSuite() {
    delete ca_;
    delete dir_;
  }

  // A list run against a TLS server with this certificate, the CA named
  // by these variables; served counts the requests that reached it.
  testsupport::ProcessResult listOn(const std::string& certFile,
                                    std::map<std::string, std::optional<std::string>> env, int& served) {
    testsupport::LoopbackServer tls(certFile, ca_->serverKey);
    std::atomic<int> count{0};
    tls.server().Get(".*", [&count](const httplib::Request&, httplib::Response& res) {
      ++count;
      res.set_content("[]", "application/json");
    });
    tls.Start();
    for (const char* name : {"CKX_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR"})
      env.try_emplace(name, std::nullopt);
    env["CKX_API_CS_ENDPOINT"] = tls.URL();
    env["no_proxy"] = env["NO_PROXY"] = "127.0.0.1";
    env["VELMORA_CS_TIMEOUT"] = "5";
    testsupport::ProcessResult r = RunWith({"logging", "config", "list", "--cluster", "c"}, env);
    served = count;
    return r;
  }

  static testsupport::TempDir* dir_;
  static testsupport::TestCA* ca_;
};

testsupport::TempDir* TrustedCA::dir_ = nullptr;
testsupport::TestCA* TrustedCA::ca_ = nullptr;

TEST_F(TrustedCA, ANamedCAIsTrustedForItsServerOnly) {
  ASSERT_FALSE(ca_->caFile.empty()) << "could not make the test CA";
  struct Case {
    std::string name;
    std::map<std::string, std::optional<std::string>> env;
  };
  const Case cases[] = {
      {"ca-bundle", {{"CKX_CA_BUNDLE", ca_->caFile}}},
      {"SSL_CERT_FILE", {{"SSL_CERT_FILE", ca_->caFile}}},
      {"hashed SSL_CERT_DIR", {{"SSL_CERT_DIR", ca_->hashedDir}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int served = 0;
    testsupport::ProcessResult r = listOn(ca_->serverCert, c.env, served);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(served, 1);
    // The same CA, a certificate for another host: refused unsent.
    r = listOn(ca_->otherNameCert, c.env, served);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "Listing configurations...\n\n");
    EXPECT_EQ(served, 0);
  }
}

// Without the test CA, the system's own trust (on Windows its certificate
// store) does not know the server: nothing is sent unverified.
TEST_F(TrustedCA, AServerNoTrustedCASignedIsRefusedUnsent) {
  ASSERT_FALSE(ca_->caFile.empty()) << "could not make the test CA";
  int served = 0;
  testsupport::ProcessResult r = listOn(ca_->serverCert, {}, served);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "Listing configurations...\n\n");
  EXPECT_NE(r.err.find("FAILED"), std::string::npos) << r.err;
  EXPECT_EQ(served, 0);
}

}  // namespace
