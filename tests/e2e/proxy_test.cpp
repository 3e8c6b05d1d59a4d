// The proxy the environment names, seen from the proxy's side: a plain
// request goes to it, a host no_proxy names bypasses it, and an HTTPS
// request asks it only for a tunnel (CONNECT), so that it never sees the
// path or the token.
#include <optional>
#include <string>
#include <vector>

#include "e2e/config_run.h"
#include "support/fault_server.h"
#include "support/loopback.h"

namespace {

using e2e::ConfigCommands;
using testsupport::Fault;
using testsupport::FaultServer;

const std::string kListPath = "/global/v2/scrutor/logging/getConfigs?cluster=c";

struct ProxiedRun {
  testsupport::ProcessResult result;
  int originConnections = 0;
  std::string hostPort;
  // What the proxy was asked for this request (the update check asks its
  // repository through it too), and everything it was asked.
  std::vector<std::string> heads, allHeads;
};

class Proxies : public ConfigCommands {
 protected:
  ProxiedRun runThroughProxy(bool https, const Fault& proxyFault, std::optional<std::string> noProxy) {
    FaultServer proxy(proxyFault);
    FaultServer origin(Fault::Status(200, "application/json", "[]"));
    ProxiedRun run;
    run.hostPort = "127.0.0.1:" + std::to_string(origin.port());
    run.result = RunWithEnv({"logging", "config", "list", "--cluster", "c"},
                            {{"CKX_API_CS_ENDPOINT", (https ? "https://" : "http://") + run.hostPort},
                             {"VELMORA_CS_TIMEOUT", "5"},
                             {"http_proxy", proxy.URL()},
                             {"https_proxy", proxy.URL()},
                             {"HTTPS_PROXY", proxy.URL()},
                             {"all_proxy", std::nullopt},
                             {"ALL_PROXY", std::nullopt},
                             {"no_proxy", noProxy},
                             {"NO_PROXY", std::nullopt}});
    run.originConnections = origin.Connections();
    run.allHeads = proxy.Heads();
    for (const std::string& head : run.allHeads) {
      if (head.find(run.hostPort) != std::string::npos) run.heads.push_back(head);
    }
    return run;
  }
};

const std::string kListed = "Listing configurations...\n\nOK\nNo configurations were found.\n";

TEST_F(Proxies, ThePlainRequestGoesThroughTheEnvironmentsProxyUnlessBypassed) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"plain", std::nullopt},
      {"bypassed by name", "localhost,127.0.0.1"},
      {"bypassed by all", "*"},
  };
  for (const auto& [name, noProxy] : cases) {
    SCOPED_TRACE(name);
    // The proxy answers the request itself.
    ProxiedRun run = runThroughProxy(false, Fault::Status(200, "application/json", "[]"), noProxy);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, kListed);
    if (noProxy) {
      EXPECT_TRUE(run.heads.empty());
      EXPECT_EQ(run.originConnections, 1);
      continue;
    }
    EXPECT_EQ(run.originConnections, 0);
    ASSERT_EQ(run.heads.size(), 1u);
    // The absolute form a proxy reads.
    const std::string& head = run.heads[0];
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET http://" + run.hostPort + kListPath + " HTTP/1.1")
        << head;
  }
}

TEST_F(Proxies, AnHTTPSRequestAsksTheProxyOnlyForATunnel) {
  // The proxy refuses the tunnel: nothing of the request goes out.
  ProxiedRun run = runThroughProxy(true, Fault::Status(403, "text/plain", "no tunnels"), std::nullopt);
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.originConnections, 0);
  ASSERT_FALSE(run.heads.empty()) << testing::PrintToString(run.allHeads);
  for (const std::string& head : run.heads) {
    EXPECT_EQ(head.rfind("CONNECT " + run.hostPort + " HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_EQ(head.find(kListPath), std::string::npos) << head;
  }
  for (const std::string& head : run.allHeads) EXPECT_EQ(head.find(e2e::kToken), std::string::npos) << head;
}

}  // namespace
