// Settings that name where and how to connect are refused before anything
// is sent when they cannot be used as written: a port out of range (never
// wrapped to another port), a CA certificate file that cannot be read, is
// too large or holds no certificate. The same texts on every platform.
#include <string>

#include <gtest/gtest.h>

#include "e2e/config_run.h"
#include "support/fault_server.h"
#include "support/test_support.h"

namespace {

using e2e::ConfigCommands;
using testsupport::Fault;
using testsupport::FaultServer;

const e2e::Args kListRequest = {"logging", "config", "list", "--cluster", "c"};

TEST_F(ConfigCommands, AnEndpointPortOutOfRangeIsRefused) {
  // 70000 would wrap to 4464 in a 16-bit port, 99999999999 overflow an int.
  for (const char* port : {"70000", "0", "99999999999"}) {
    SCOPED_TRACE(port);
    const std::string endpoint = std::string("http://127.0.0.1:") + port;
    auto r = RunWith(kListRequest, {{"CKX_API_CS_ENDPOINT", endpoint}, {"VELMORA_CS_TIMEOUT", "1"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Listing configurations...\n\n");
    EXPECT_NE(r.err.find("port out of range (1 to 65535)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("stoi"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unable to connect"), std::string::npos) << r.err;
  }
}

TEST_F(ConfigCommands, AnUnusableCABundleIsNamedAndNothingIsSent) {
  FaultServer server(Fault::Status(200, "application/json", "[]"));
  testsupport::WriteFile(home.Join("not-pem.crt"), std::string("\x30\x82\x01\x0a", 4));
  testsupport::WriteFile(home.Join("huge.pem"), std::string((8u << 20) + 1, 'a'));
  struct Case {
    std::string file;
    std::string problem;
  };
  const Case cases[] = {
      {home.Join("not-pem.crt"), "holds no PEM certificate (-----BEGIN CERTIFICATE-----)"},
      {home.Join("huge.pem"), "is larger than 8 MiB"},
      {home.Join("absent.pem"), "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = RunWith(kListRequest, {{"CKX_API_CS_ENDPOINT", server.URL()}, {"CKX_CA_BUNDLE", c.file}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the CA certificate file '" + c.file + "' (setting ca-bundle) " + c.problem),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
