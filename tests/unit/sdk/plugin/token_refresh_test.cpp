// The context's token refresh through the real IAM client and libcurl,
// against a loopback token service.
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_context.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;

struct TokenServer {
  TokenServer() {
    server.server().Post("/identity/token", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu);
      body = req.body;
      authorization = req.get_header_value("Authorization");
      res.set_content(R"({"access_token":"fresh","refresh_token":"fresh-refresh","token_type":"Bearer"})",
                      "application/json");
    });
    server.Start();
  }
  testsupport::LoopbackServer server;
  std::mutex mu;
  std::string body, authorization;
};

TEST(TokenRefresh, DefaultRequesterUsesTheClientCredentialSettings) {
  struct Case {
    const char* clientID;  // null: unset, the build's default
    const char* clientSecret;
    const char* authorization;
  };
  const Case cases[] = {
      {nullptr, nullptr, "Basic bmltYnJhOm5pbWJyYQ=="},  // nimbra:nimbra
      {"other", "pw", "Basic b3RoZXI6cHc="},
  };
  for (const auto& c : cases) {
    TokenServer ts;
    testsupport::TempDir tmp;
    ScopedEnv noProxy("http_proxy", nullptr);
    ScopedEnv endpoint("IAM_ENDPOINT", ts.server.URL().c_str());
    ScopedEnv id("CKX_IAM_CLIENT_ID", c.clientID);
    ScopedEnv secret("CKX_IAM_CLIENT_SECRET", c.clientSecret);
    testsupport::WriteFile(tmp.Join("config.json"),
                           R"({"IAMToken": "Bearer old", "IAMRefreshToken": "old/refresh"})");
    auto store = coreconfig::NewCoreConfigFromPath(tmp.Join("config.json"), tmp.Join(".cf/config.json"),
                                                   [](const base::Err& e) { ADD_FAILURE() << e.Message(); });
    auto context = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), store, nullptr);
    base::Result<std::string> token = context->RefreshIAMToken();
    ASSERT_TRUE(token.ok()) << token.error().Message();
    EXPECT_EQ(token.value(), "Bearer fresh");
    EXPECT_EQ(ts.body, "grant_type=refresh_token&refresh_token=old%2Frefresh&response_type=cloud_iam");
    EXPECT_EQ(ts.authorization, c.authorization);
    auto saved = nlohmann::json::parse(testsupport::ReadFile(tmp.Join("config.json")));
    EXPECT_EQ(saved["IAMToken"], "Bearer fresh");
    EXPECT_EQ(saved["IAMRefreshToken"], "fresh-refresh");
  }
}

}  // namespace
