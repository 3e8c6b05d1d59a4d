#include "plugin/settings/settings.h"

#include <gtest/gtest.h>

#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(PluginRunSettings, ConfigToEnvVar) {
  EXPECT_EQ(settings::ConfigToEnvVar("region"), "CKX_REGION");
  EXPECT_EQ(settings::ConfigToEnvVar("api-cs-endpoint"), "CKX_API_CS_ENDPOINT");
  EXPECT_EQ(settings::ConfigToEnvVar("Plugin-Repo-url"), "CKX_PLUGIN_REPO_URL");
}

struct RunContext {
  TempDir tmp;
  std::shared_ptr<plugin::PluginContext> ctx;
  explicit RunContext(const std::string& hostFile) {
    WriteFile(tmp.Join("config.json"), hostFile);
    auto store = coreconfig::NewCoreConfigFromPath(tmp.Join("config.json"), tmp.Join(".cf/config.json"),
                                                   [](const base::Err& e) { throw base::Stop(e.Message()); });
    ctx = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), store, nullptr);
  }
};

TEST(PluginRunSettings, RegionComesFromTheOverrideOrTheTargetedRegion) {
  RunContext c(R"({"Region": "nb-south"})");
  ScopedEnv unset("CKX_REGION", nullptr);
  EXPECT_EQ(settings::GetRegion(*c.ctx), "nb-south");
  EXPECT_FALSE(c.ctx->PluginConfig().Set("region", "jp-tok"));
  EXPECT_EQ(settings::GetRegion(*c.ctx), "jp-tok");
  ScopedEnv empty("CKX_REGION", "");
  EXPECT_EQ(settings::GetRegion(*c.ctx), "");
}

TEST(PluginRunSettings, IsProdUnlessTheEndpointNamesAStagingHost) {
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
    RunContext ctx(nlohmann::json{{"APIEndpoint", c.endpoint}, {"SDKVersion", "0.4.0"}}.dump());
    EXPECT_EQ(settings::IsProd(*ctx.ctx), c.prod) << c.endpoint;
  }
}

TEST(PluginRunSettings, ResourceTimeout) {
  struct Case {
    const char* env;
    int64_t want;
  };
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
    EXPECT_EQ(settings::GetResourceTimeout(), c.want) << (c.env ? c.env : "(unset)");
  }
}

}  // namespace
