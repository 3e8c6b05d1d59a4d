// The context's token refresh: through the real IAM client and libcurl
// against a loopback token service, and on a stand-in token service with the
// environment and the clock handed in.
#include <map>
#include <mutex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/client.h"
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

// A context over one temporary directory whose environment and clocks are
// the test's own, and a stand-in token service that records what it was
// asked and answers as told.
struct RenewalBench {
  testsupport::TempDir tmp;
  std::map<std::string, std::string> env;
  std::chrono::steady_clock::time_point now{};
  int64_t wallSeconds = 1'700'000'000;
  std::vector<plugin::TokenRequest> requests;
  base::Result<plugin::IAMTokens> answer = plugin::IAMTokens{"new-access", "new-refresh", "Bearer"};

  std::string Host() const { return tmp.Join("config.json"); }
  std::string Note() const { return tmp.Join("plugins/scrutor-service/token-refresh-failure.json"); }

  std::shared_ptr<plugin::PluginContext> Context(const std::string& refreshToken = "r1") {
    testsupport::WriteFile(Host(), nlohmann::json{{"IAMEndpoint", "https://iam.example"},
                                                  {"IAMToken", "Bearer old"},
                                                  {"IAMRefreshToken", refreshToken}}
                                       .dump());
    auto store = coreconfig::NewCoreConfigFromPath(Host(), tmp.Join(".cf/config.json"),
                                                   [](const base::Err& e) { ADD_FAILURE() << e.Message(); });
    plugin::ContextEnv world;
    world.Lookup = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    world.Now = [this] { return now; };
    world.WallClock = [this] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(wallSeconds++));
    };
    return plugin::NewPluginContext(
        tmp.Join("plugins/scrutor-service"), store,
        [this](const plugin::TokenRequest& r) -> base::Result<plugin::IAMTokens> {
          requests.push_back(r);
          return answer;
        },
        std::move(world));
  }
};

// The note a failed refresh of refreshToken leaves, written by a run that got
// that failure.
std::string NoteOfFailure(const std::string& refreshToken, const base::Err& failure) {
  RenewalBench bench;
  bench.answer = failure;
  EXPECT_FALSE(bench.Context(refreshToken)->RefreshIAMToken().ok());
  return testsupport::ReadFile(bench.Note());
}

// A run that waited for the writers' lock reads the note of a failed
// refresh: only a refusal of its own refresh token, noted while it waited,
// ends it without a request of its own. A note from before it began, one of
// another token, one of a refresh that got no answer, an older note without
// its cause and one that does not parse each leave it to ask itself.
TEST(TokenRefresh, OnlyARefusalOfTheSameTokenNotedMeanwhileEndsAWaitingRun) {
  const std::string refusedHere = NoteOfFailure("r1", base::Make<rest::ErrorResponse>(400, "expired"));
  const std::string refusedOther = NoteOfFailure("r2", base::Make<rest::ErrorResponse>(400, "expired"));
  const std::string unansweredHere = NoteOfFailure("r1", base::NewError("timed out"));
  const std::string serverTrouble = NoteOfFailure("r1", base::Make<rest::ErrorResponse>(503, "busy"));
  nlohmann::json withoutCause = nlohmann::json::parse(refusedHere);
  ASSERT_EQ(withoutCause.erase("cause"), 1u);
  struct Case {
    const char* name;
    std::string atStart;    // empty: no note when the run begins
    std::string meanwhile;  // empty: none written while the run waits
    bool asks;
  };
  const Case cases[] = {
      {"no note", "", "", true},
      {"a refusal noted before the run began", refusedHere, "", true},
      {"a refusal of this token noted meanwhile", "", refusedHere, false},
      {"a refusal noted meanwhile over an older note", refusedOther, refusedHere, false},
      {"a refusal of another token noted meanwhile", "", refusedOther, true},
      {"no answer noted meanwhile", "", unansweredHere, true},
      {"a server in trouble noted meanwhile", "", serverTrouble, true},
      {"an older note without its cause", "", withoutCause.dump(), true},
      {"a note that does not parse", "", "{\"refresh-token\": ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenewalBench bench;
    auto context = bench.Context();
    if (!c.atStart.empty()) testsupport::WriteFile(bench.Note(), c.atStart);
    // The run asks whether the stored token is usable once it holds the
    // lock: that is when another run's note may have appeared.
    auto usable = [&](const std::string&) {
      if (!c.meanwhile.empty()) testsupport::WriteFile(bench.Note(), c.meanwhile);
      return false;
    };
    base::Result<plugin::RenewedTokens> renewed = context->RenewIAMToken(usable);
    EXPECT_EQ(bench.requests.size(), c.asks ? 1u : 0u);
    EXPECT_EQ(renewed.ok(), c.asks);
    if (!c.asks) {
      EXPECT_NE(renewed.error().Message().find("refused another run's refresh"), std::string::npos)
          << renewed.error().Message();
      EXPECT_EQ(nlohmann::json::parse(testsupport::ReadFile(bench.Host()))["IAMRefreshToken"], "r1");
    }
  }
}

// The request's time-out comes from the context's environment, and what is
// left of it when the run gets its turn bounds the request; a run whose
// time-out passed while it waited sends nothing.
TEST(TokenRefresh, TheRunsTimeOutBoundsTheRequestByTheClockHandedIn) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  // The process's own environment is not read.
  ScopedEnv processTimeout("VELMORA_CS_TIMEOUT", "7");
  ScopedEnv processEndpoint("IAM_ENDPOINT", "http://127.0.0.1:9");
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    seconds waited;  // on the clock, before the run gets its turn
    seconds timeout;
    milliseconds deadline;  // zero: none
    bool asks;
  };
  const Case cases[] = {
      {"default", {}, seconds(0), seconds(30), milliseconds(30'000), true},
      {"set", {{"VELMORA_CS_TIMEOUT", "5"}}, seconds(0), seconds(5), milliseconds(5'000), true},
      {"what is left after waiting",
       {{"VELMORA_CS_TIMEOUT", "5"}},
       seconds(2),
       seconds(5),
       milliseconds(3'000),
       true},
      {"no time left", {{"VELMORA_CS_TIMEOUT", "5"}}, seconds(5), seconds(5), milliseconds(0), false},
      {"zero is no limit", {{"VELMORA_CS_TIMEOUT", "0"}}, seconds(600), seconds(0), milliseconds(0), true},
      {"below zero is no limit",
       {{"VELMORA_CS_TIMEOUT", "-3"}},
       seconds(0),
       seconds(0),
       milliseconds(0),
       true},
      {"not a number", {{"VELMORA_CS_TIMEOUT", "5s"}}, seconds(0), seconds(30), milliseconds(30'000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenewalBench bench;
    bench.env = c.env;
    auto context = bench.Context();
    auto usable = [&](const std::string&) {
      bench.now += c.waited;
      return false;
    };
    base::Result<plugin::RenewedTokens> renewed = context->RenewIAMToken(usable);
    ASSERT_EQ(bench.requests.size(), c.asks ? 1u : 0u);
    if (!c.asks) {
      EXPECT_EQ(renewed.error().Message(),
                "another run's token refresh was not done within the time-out of 5 s");
      continue;
    }
    ASSERT_TRUE(renewed.ok()) << renewed.error().Message();
    EXPECT_EQ(bench.requests[0].Timeout, c.timeout);
    EXPECT_EQ(bench.requests[0].Deadline, c.deadline);
    EXPECT_EQ(bench.requests[0].TokenEndpoint, "https://iam.example/identity/token");
  }
}

// The endpoint, the trust store and the client credentials come from the
// context's environment before the host file and the settings.
TEST(TokenRefresh, TheRequestTakesItsSettingsFromTheEnvironmentHandedIn) {
  RenewalBench bench;
  bench.env = {{"IAM_ENDPOINT", "http://127.0.0.1:1"},
               {"CKX_CA_BUNDLE", "/etc/ca.pem"},
               {"CKX_IAM_CLIENT_ID", "id"},
               {"CKX_IAM_CLIENT_SECRET", ""}};
  ASSERT_TRUE(bench.Context()->RefreshIAMToken().ok());
  ASSERT_EQ(bench.requests.size(), 1u);
  EXPECT_EQ(bench.requests[0].TokenEndpoint, "http://127.0.0.1:1/identity/token");
  EXPECT_EQ(bench.requests[0].CABundle, "/etc/ca.pem");
  EXPECT_EQ(bench.requests[0].ClientID, "id");
  EXPECT_EQ(bench.requests[0].ClientSecret, "") << "set but empty is a value of its own";
}

}  // namespace
