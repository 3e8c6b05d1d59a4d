// Proxies as libcurl reads them from the environment: a password in a proxy
// setting is never shown, whatever libcurl makes of the setting, a proxy
// that refuses the tunnel is named in the failure, and a request the proxy
// must never see (a host name that is not ASCII) does not reach it.
#include <map>
#include <optional>
#include <string>

#include "e2e/config_run.h"
#include "support/fault_server.h"

namespace {

using e2e::ConfigCommands;
using testsupport::Fault;
using testsupport::FaultServer;

const std::map<std::string, std::optional<std::string>> kNoProxies = {
    {"http_proxy", std::nullopt},  {"HTTP_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
    {"HTTPS_PROXY", std::nullopt}, {"all_proxy", std::nullopt},  {"ALL_PROXY", std::nullopt},
    {"no_proxy", std::nullopt},    {"NO_PROXY", std::nullopt}};

// Settings libcurl refuses (a scheme it does not speak, a second port, a
// port that is no number) are quoted in its error text: the password in
// them is masked there, in the failure and in every trace line.
TEST_F(ConfigCommands, APasswordInAProxySettingIsNeverShown) {
  struct Case {
    const char* variable;
    std::string value;
  };
  const Case cases[] = {
      {"http_proxy", "ftp://user:s3cretpw@127.0.0.1:1"},
      {"ALL_PROXY", "http://user:s3cretpw@127.0.0.1:1:2"},
      {"http_proxy", "http://user:s3cretpw@127.0.0.1:port"},
      {"http_proxy", "user:s3cretpw@127.0.0.1:1:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto env = kNoProxies;
    env["CKX_API_CS_ENDPOINT"] = "http://127.0.0.1:9";
    env["VELMORA_CS_TIMEOUT"] = "2";
    env[c.variable] = c.value;
    for (const char* trace : {"false", "true"}) {
      env["NIMBRACLOUD_TRACE"] = trace;
      auto r = RunWithEnv({"logging", "config", "list", "--cluster", "c"}, env);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ((r.out + r.err).find("s3cretpw"), std::string::npos) << r.out << r.err;
      EXPECT_NE(r.err.find("user:[PRIVATE DATA HIDDEN]@127.0.0.1:"), std::string::npos) << r.err;
    }
  }
}

// A proxy that will not open the tunnel of an HTTPS request is named, its
// password masked: the server was never reached.
TEST_F(ConfigCommands, AProxyThatRefusesTheTunnelIsNamed) {
  FaultServer proxy(Fault::Status(407, "text/plain", "who are you"));
  const std::string proxyURL = "http://user:s3cretpw@127.0.0.1:" + std::to_string(proxy.port());
  const std::string shown = "http://user:[PRIVATE DATA HIDDEN]@127.0.0.1:" + std::to_string(proxy.port());
  auto env = kNoProxies;
  env["CKX_API_CS_ENDPOINT"] = "https://127.0.0.1:9";
  env["VELMORA_CS_TIMEOUT"] = "5";
  env["https_proxy"] = proxyURL;
  auto r = RunWithEnv({"logging", "config", "list", "--cluster", "c"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("s3cretpw"), std::string::npos) << r.err;
  const std::string want = "FAILED\nRequest failed to complete:\nthe proxy " + shown +
                           " refused the tunnel to 127.0.0.1:9: status 407 (Proxy Authentication Required)\n";
  EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
}

// A host name that is not ASCII is refused alike in every locale and every
// build, before anything goes out: not to the resolver, not in a Host:
// header, here not even to the proxy that would carry it.
TEST_F(ConfigCommands, AHostNameThatIsNotASCIIIsRefusedBeforeAnythingGoesOut) {
  FaultServer proxy(Fault::Status(200, "application/json", "[]"));
  std::string first;
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    auto env = kNoProxies;
    env["CKX_API_CS_ENDPOINT"] =
        "http://b\xc3\xbc"
        "cher.example:9";
    env["http_proxy"] = proxy.URL();
    env["no_proxy"] = "127.0.0.1";  // the update check's repository
    env["LANG"] = env["LC_ALL"] = locale;
    auto r = RunWithEnv({"logging", "config", "list", "--cluster", "c"}, env);
    EXPECT_EQ(r.status, 1);
    const std::string want =
        "FAILED\nRequest failed to complete:\nthe host name \"b\xc3\xbc"
        "cher.example\" is not ASCII: give its ASCII form (xn--...)\n\nIncident ID: ";
    EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
    EXPECT_EQ(r.out, "Listing configurations...\n\n");
  }
  EXPECT_EQ(proxy.Connections(), 0);
}

}  // namespace
