// Windows trusts only the system's certificate store: a ca-bundle setting is
// refused with a text that says so and what to do, and nothing is sent, so
// that no one believes the CA of their file is the one trusted.
#include <string>

#include <gtest/gtest.h>

#include "e2e/config_run.h"
#include "support/fault_server.h"
#include "support/test_support.h"

namespace {

using e2e::ConfigCommands;
using testsupport::Fault;
using testsupport::FaultServer;

TEST_F(ConfigCommands, ACABundleIsRefusedOnWindows) {
  FaultServer server(Fault::Status(200, "application/json", "[]"));
  const std::string bundle = home.Join("proxy-ca.pem");
  testsupport::WriteFile(bundle, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
  auto r = RunWith({"logging", "config", "list", "--cluster", "c"},
                   {{"CKX_API_CS_ENDPOINT", server.URL()}, {"CKX_CA_BUNDLE", bundle}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the CA certificate file '" + bundle +
                       "' (setting ca-bundle) cannot be used on Windows, which trusts only the system's "
                       "certificate store: add the CA there and clear the setting"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
