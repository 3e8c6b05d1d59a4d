/*
 * Covers the plugin commands' settings helpers. A setting name maps to an environment variable,
 * and that variable wins over the settings file, which wins over the default. The region and the
 * production check are derived from a core configuration written to a temporary directory. The
 * resource timeout is read from its variable and falls back to 30.
 */
#include "plugin/commands/cliutils_settings.h"

#include <gtest/gtest.h>

#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

// Names are upper-cased, dashes become underscores and the CKX_ prefix is added, so
// "api-cs-endpoint" gives "CKX_API_CS_ENDPOINT".
TEST(CLIUtilsSettings, ConfigToEnvVar) {
  EXPECT_EQ(cliutils::ConfigToEnvVar("region"), "CKX_REGION");
  EXPECT_EQ(cliutils::ConfigToEnvVar("api-cs-endpoint"), "CKX_API_CS_ENDPOINT");
  EXPECT_EQ(cliutils::ConfigToEnvVar("Plugin-Repo-url"), "CKX_PLUGIN_REPO_URL");
}

TEST(CLIUtilsSettings, EnvironmentThenSettingsFileThenDefault) {
  TempDir tmp;
  WriteFile(
      tmp.Join("config.json"),
      R"({"region": "nb-eu", "api-version": 2, "flag": true, "frac": 0.5, "list": ["a"], "none": null})");
  pluginconfig::pluginConfig config(tmp.Join("config.json"));
  struct Case {
    const char* name;
    const char* env;  // value of CKX_<NAME>, null for unset
    const char* want;
  };
  // Non-string file values come back as JSON text: numbers and booleans as written, and an array
  // pretty-printed with a two-space indent. A null value falls back to the default, just like a
  // missing key.
  const Case cases[] = {
      {"region", nullptr, "nb-eu"},
      {"region", "us-east", "us-east"},
      {"region", "", ""},  // set but empty still wins
      {"api-version", nullptr, "2"},
      {"flag", nullptr, "true"},
      {"frac", nullptr, "0.5"},
      {"list", nullptr, "[\n  \"a\"\n]"},
      {"none", nullptr, "default"},
      {"missing", nullptr, "default"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(cliutils::ConfigToEnvVar(c.name), c.env);
    EXPECT_EQ(cliutils::GetConfigWithDefault(c.name, "default", config), c.want) << c.name;
  }
}

// Writes the given JSON as the core config file and builds a plugin context on it. Any load error
// is thrown as base::Stop, which ends the test.
struct Context {
  TempDir tmp;
  std::shared_ptr<plugin::PluginContext> ctx;
  explicit Context(const std::string& hostFile) {
    WriteFile(tmp.Join("config.json"), hostFile);
    auto store = coreconfig::NewCoreConfigFromPath(tmp.Join("config.json"), tmp.Join(".cf/config.json"),
                                                   [](const base::Err& e) { throw base::Stop(e.Message()); });
    ctx = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), store, nullptr);
  }
};

// The CKX_REGION variable beats the plugin's region setting, which beats the Region of the core
// config. An empty variable still wins and gives "".
TEST(CLIUtilsSettings, RegionComesFromTheOverrideOrTheTargetedRegion) {
  Context c(R"({"Region": "nb-south"})");
  ScopedEnv unset("CKX_REGION", nullptr);
  EXPECT_EQ(cliutils::GetRegion(*c.ctx), "nb-south");
  // Set returns an error value, so false means the write succeeded.
  EXPECT_FALSE(c.ctx->PluginConfig().Set("region", "jp-tok"));
  EXPECT_EQ(cliutils::GetRegion(*c.ctx), "jp-tok");
  ScopedEnv empty("CKX_REGION", "");
  EXPECT_EQ(cliutils::GetRegion(*c.ctx), "");
}

// Only the lowercase "test" and "stage1" host labels shown here make the endpoint non-production.
// An empty endpoint counts as production.
TEST(CLIUtilsSettings, IsProdUnlessTheEndpointNamesAStagingHost) {
  struct Case {
    const char* endpoint;
    bool prod;
  };
  const Case cases[] = {
      {"https://cloud.nimbra.example", true},
      {"https://api.test.cloud.nimbra.example", false},
      {"https://api.stage1.cloud.nimbra.example", false},
      {"https://api.TEST.cloud.nimbra.example", true},  // the test is case-sensitive
      {"", true},
  };
  for (const auto& c : cases) {
    Context ctx(nlohmann::json{{"APIEndpoint", c.endpoint}, {"SDKVersion", "0.4.0"}}.dump());
    EXPECT_EQ(cliutils::IsProd(*ctx.ctx), c.prod) << c.endpoint;
  }
}

TEST(CLIUtilsSettings, ResourceTimeout) {
  struct Case {
    const char* env;
    int64_t want;
  };
  // Only a whole string of digits with an optional sign is taken, zero and negatives included.
  // Anything else, including a value too large for 64 bits, gives 30.
  const Case cases[] = {
      {nullptr, 30},
      {"", 30},
      {"45", 45},
      {"0", 0},
      {"-5", -5},
      {"+7", 7},
      {"abc", 30},
      {"1.5", 30},
      {" 5", 30},
      {"5s", 30},
      {"99999999999999999999", 30},
  };
  for (const auto& c : cases) {
    ScopedEnv env("VELMORA_CS_TIMEOUT", c.env);
    EXPECT_EQ(cliutils::GetResourceTimeout(), c.want) << (c.env ? c.env : "(unset)");
  }
}

}  // namespace
