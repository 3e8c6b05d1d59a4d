// A password in a URL setting (user:secret@host) is never shown: not in the
// failure the user sees, not in any trace entry that carries the URL.
#include <string>

#include <gtest/gtest.h>

#include "base/strings.h"
#include "e2e/config_run.h"
#include "support/fault_server.h"

namespace {

using e2e::ConfigCommands;
using testsupport::Fault;
using testsupport::FaultServer;

// A password in the endpoint setting is masked wherever the URL shows:
// the failure (tracing off) and every trace entry that carries it.
TEST_F(ConfigCommands, APasswordInTheEndpointIsNeverShown) {
  FaultServer silent(Fault::Silence());
  const std::string endpoint = "http://user:s3cretpw@127.0.0.1:" + std::to_string(silent.port());
  const std::string shown = "http://user:[PRIVATE DATA HIDDEN]@127.0.0.1:" + std::to_string(silent.port());
  const e2e::Args del = {"logging", "config", "delete", "--cluster", "c", "--instance", "i", "-f"};
  auto quiet = RunWith(del, {{"CKX_API_CS_ENDPOINT", endpoint}, {"VELMORA_CS_TIMEOUT", "1"}});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.err.find("s3cretpw"), std::string::npos) << quiet.err;
  EXPECT_NE(quiet.err.find("Unable to connect to " + shown + "/global/v2/scrutor/logging/removeConfig"),
            std::string::npos)
      << quiet.err;

  auto traced = RunWith(
      del, {{"CKX_API_CS_ENDPOINT", endpoint}, {"VELMORA_CS_TIMEOUT", "1"}, {"NIMBRACLOUD_TRACE", "true"}});
  EXPECT_EQ(traced.status, 1);
  EXPECT_EQ((traced.out + traced.err).find("s3cretpw"), std::string::npos) << traced.err;
  int masked = 0;
  for (const std::string& line : strs::Split(traced.err, "\n")) {
    if (line.find(shown) != std::string::npos) ++masked;
  }
  // Both "Request URL" lines, "Err", "Request failed with error" and the
  // failure itself.
  EXPECT_GE(masked, 5) << traced.err;
}

TEST_F(ConfigCommands, APasswordInTheRepositoryURLIsNeverTraced) {
  auto r = RunWith({"logging"},
                   {{"CKX_PLUGIN_REPO_URL", "http://user:s3cretpw@127.0.0.1:9/vq/list/scrutor-service"},
                    {"NIMBRACLOUD_TRACE", "true"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ((r.out + r.err).find("s3cretpw"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("calling plugin list endpoint: http://user:[PRIVATE DATA HIDDEN]@127.0.0.1:9/vq/list/"
                       "scrutor-service\n"),
            std::string::npos)
      << r.err;
}

// The --host value is traced on its own line as typed, its password masked
// there as in every "Request URL" line.
TEST_F(ConfigCommands, APasswordInTheHostFlagIsNeverTraced) {
  const auto& half = e2e::kHalves[0];
  api.Answer(path(half, "getConfigs"), {200, "[]"});
  const std::string authority = api.URL().substr(api.URL().find("://") + 3);
  const std::string host = "http://user:s3cretpw@" + authority + "/";
  auto r = RunWith({half.word, "config", "list", "--cluster", "c", "--host", host},
                   {{"IAM_ENDPOINT", api.URL()}, {"NIMBRACLOUD_TRACE", "true"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ((r.out + r.err).find("s3cretpw"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nhttp://user:[PRIVATE DATA HIDDEN]@" + authority + "/\n"), std::string::npos)
      << r.err;
}

}  // namespace
