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

#include "base/base64.h"
#include "e2e/fake_config_api.h"
#include "e2e/plugin_run.h"
#include "support/halves.h"

namespace e2e {

using Args = testsupport::Args;
using Lines = std::vector<std::string>;

using testsupport::Half;
using testsupport::join;
using testsupport::kHalves;

// A bearer token that expires in 2100, so no run refreshes it.
inline const std::string kToken =
    "Bearer " + base64::URLEncode(R"({"alg":"none","typ":"JWT"})") + "." +
    base64::URLEncode(R"({"iam_id":"IBMid-1","exp":4102444800,"iat":1700000000})") + ".c2ln";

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
  void SetUp() override {
    testsupport::WriteFile(home.Join(".nimbracloud/config.json"),
                           R"({"IAMToken": ")" + kToken + R"(", "IAMRefreshToken": "refresh-1",)" +
                               R"( "Account": {"GUID": "acc-guid-1", "Name": "Team"},)" +
                               R"( "Region": "us-south", "RegionID": "us-south", "Locale": "en_US"})");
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

  // A run whose configuration API is `server`.
  testsupport::ProcessResult RunOn(e2e::FakeConfigAPI& server, const Args& args,
                                   const std::string& input = "") {
    return RunWith(args, {{"CKX_API_CS_ENDPOINT", server.URL()}}, input);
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
