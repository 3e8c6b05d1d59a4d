// The configuration commands as the host runs them: the real executable, a
// logged-in host file and a loopback configuration API. The fixture and the
// helpers the suites share.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/fake_config_api.h"
#include "e2e/plugin_run.h"
#include "support/halves.h"
#include "support/secret_scan.h"

namespace e2e {

using Args = testsupport::Args;
using Lines = std::vector<std::string>;

using testsupport::Half;
using testsupport::join;
using testsupport::kHalves;

// The user's credentials in the host file are canaries: no run may show
// them. The bearer token expires in 2100, so no run refreshes it.
inline const std::string& kToken = testsupport::canary::kAccessToken;
inline const std::string& kRefreshToken = testsupport::canary::kRefreshToken;
inline const std::string& kAccountID = testsupport::canary::kAccountID;
inline const std::string& kKey = testsupport::canary::kIngestionKey;

inline bool isUUID(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

class ConfigCommands : public PluginRun {
 protected:
  void SetUp() override { WriteHostFile(kToken); }

  // A logged-in host file holding this access token and the canary refresh
  // token and account, in this language.
  void WriteHostFile(const std::string& accessToken, const std::string& locale = "en_US") {
    testsupport::WriteFile(home.Join(".nimbracloud/config.json"),
                           R"({"IAMToken": ")" + accessToken + R"(", "IAMRefreshToken": ")" + kRefreshToken +
                               R"(", "Account": {"GUID": ")" + kAccountID + R"(", "Name": "Team"},)" +
                               R"( "Region": "nb-south", "RegionID": "nb-south", "Locale": ")" + locale +
                               "\"}");
  }

  // A run with these environment entries. The built-in service addresses
  // are HTTPS; a proxy where nothing listens keeps a run that misses its
  // loopback API from ever leaving the machine.
  testsupport::ProcessResult RunWith(const Args& args, std::map<std::string, std::optional<std::string>> env,
                                     const std::string& input = "") {
    env["https_proxy"] = env["HTTPS_PROXY"] = "http://127.0.0.1:9";
    testsupport::RunOptions o = WithEnv(std::move(env));
    o.stdinText = input;
    return Run(args, o);
  }

  // A run with exactly these environment entries (proxies included).
  testsupport::ProcessResult RunWithEnv(const Args& args,
                                        std::map<std::string, std::optional<std::string>> env) {
    return Run(args, WithEnv(std::move(env)));
  }

  // A run whose configuration API and token service are `server`.
  testsupport::ProcessResult RunOn(e2e::FakeConfigAPI& server, const Args& args,
                                   const std::string& input = "") {
    return RunWith(args, {{"CKX_API_CS_ENDPOINT", server.URL()}, {"IAM_ENDPOINT", server.URL()}}, input);
  }

  // The command's help page, as a usage error prints it.
  std::string page(const Args& command) {
    auto r = Run(join(command, {"-h"}));
    EXPECT_EQ(r.status, 0);
    return r.out;
  }

  static std::string path(const Half& half, const std::string& operation) {
    return std::string("/global/v2/scrutor/") + half.word + "/" + operation;
  }

  e2e::FakeConfigAPI api;
};

}  // namespace e2e
