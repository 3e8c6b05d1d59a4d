#include "sdk/plugin/plugin_context.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sdk/configuration/compare_version.h"
#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_config.h"
#include "support/test_support.h"
#include "unit/sdk/plugin/plugin_context_fixture.h"

namespace {

using nlohmann::json;
using plugincontexttest::Fixture;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(CompareVersion, Table) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"0.1.1", "0.1.1", 0},
      {"0.1.1.0", "0.1.1", 0},
      {"0.1.0", "0.1.1", -1},
      {"0.4.0", "0.1.1", 1},
      {"1", "0.1.1", 1},
      {"", "0.1.1", -1},
      {"", "", 0},
      {"1.a", "1.0", 0},
      {"1.10", "1.9", 1},
      {"0.1.1", "0.1.1.1", -1},
      {"-1", "0", -1},
      {"+2", "2", 0},
      {"1..2", "1.0.2", 0},
      {"x.y", "0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(coreconfig::CompareVersion(c.a, c.b), c.want) << c.a << " vs " << c.b;
    // Each pair is also checked with its arguments swapped, and the result must be negated; for a
    // want of 0 the negation is still 0.
    EXPECT_EQ(coreconfig::CompareVersion(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(PluginContext, APIEndpointFallsBackToCloudFoundryForOldHosts) {
  struct Case {
    const char* sdkVersion;
    const char* want;
  };
  const Case cases[] = {
      {"0.1.0", "https://cf.example"},   {"", "https://cf.example"},    {"0.1.1", "https://host.example"},
      {"0.4.0", "https://host.example"}, {"1", "https://host.example"}, {"0.1.1.0", "https://host.example"},
  };
  for (const auto& c : cases) {
    Fixture f;
    WriteFile(f.Host(), json{{"APIEndpoint", "https://host.example"}, {"SDKVersion", c.sdkVersion}}.dump());
    WriteFile(f.CF(), R"({"ConfigVersion": 3, "Target": "https://cf.example"})");
    auto ctx = f.Context();
    EXPECT_EQ(ctx->APIEndpoint(), c.want) << c.sdkVersion;
    EXPECT_TRUE(ctx->HasAPIEndpoint());
  }
}

// With no Cloud Foundry file, the host has no SDKVersion, so the empty version selects the store's
// Target. The store is created with ConfigVersion 3 and an empty Target, so the endpoint is "".
// The file is read only after the APIEndpoint call, by which time it has been written.
TEST(PluginContext, CloudFoundryStoreIsCreatedWhenMissingAndIgnoredWhenOfAnotherVersion) {
  Fixture f;
  WriteFile(f.Host(), R"({"APIEndpoint": "https://host.example"})");
  EXPECT_EQ(f.Context()->APIEndpoint(), "");
  json cf = json::parse(ReadFile(f.CF()));
  EXPECT_EQ(cf["ConfigVersion"], 3);
  EXPECT_EQ(cf["Target"], "");

  // A store of ConfigVersion 2 is treated as absent. It gives no endpoint, HasAPIEndpoint turns
  // false, and the file stays byte for byte as written, not upgraded to version 3.
  Fixture old;
  WriteFile(old.Host(), "{}");
  WriteFile(old.CF(), R"({"ConfigVersion": 2, "Target": "https://cf.example"})");
  auto ctx = old.Context();
  EXPECT_EQ(ctx->APIEndpoint(), "");
  EXPECT_FALSE(ctx->HasAPIEndpoint());
  EXPECT_EQ(ReadFile(old.CF()), R"({"ConfigVersion": 2, "Target": "https://cf.example"})");
}

TEST(PluginContext, AnswersFromTheHostFileAndTheEnvironment) {
  Fixture f;
  WriteFile(f.Host(), R"({"Region": "nb-south", "RegionID": "r1", "Locale": "ja_JP", "Trace": "/tmp/t.log",
    "ColorEnabled": "false", "CheckCLIVersionDisabled": true, "HTTPTimeout": 60,
    "Account": {"GUID": "g", "Name": "n", "Owner": "o"},
    "ResourceGroup": {"GUID": "rg", "Name": "default", "State": "ACTIVE", "Default": true, "QuotaID": "q"}})");
  // Each setting has a NIMBRACLOUD_ name and a VELMORA_ name. Both are controlled here so the
  // runner's own environment cannot change the answers. With only VELMORA_PLUGIN_NAMESPACE set,
  // the namespace comes from it.
  ScopedEnv cli("NIMBRACLOUD_CLI", nullptr), vcli("VELMORA_CLI", nullptr);
  ScopedEnv ns("NIMBRACLOUD_PLUGIN_NAMESPACE", nullptr), vns("VELMORA_PLUGIN_NAMESPACE", "sv");
  ScopedEnv trace("NIMBRACLOUD_TRACE", nullptr), vtrace("VELMORA_TRACE", nullptr);
  ScopedEnv color("NIMBRACLOUD_COLOR", nullptr), vcolor("VELMORA_COLOR", nullptr);
  auto ctx = f.Context();
  EXPECT_EQ(ctx->CLIName(), "");
  EXPECT_EQ(ctx->CommandNamespace(), "sv");
  EXPECT_EQ(ctx->CurrentRegion().Name, "nb-south");
  EXPECT_EQ(ctx->CurrentRegion().ID, "r1");
  EXPECT_EQ(ctx->Locale(), "ja_JP");
  EXPECT_EQ(ctx->Trace(), "/tmp/t.log");
  EXPECT_EQ(ctx->ColorEnabled(), "false");
  // CheckCLIVersionDisabled true in the host file turns VersionCheckEnabled false.
  EXPECT_FALSE(ctx->VersionCheckEnabled());
  EXPECT_EQ(ctx->HTTPTimeout(), 60);
  EXPECT_EQ(ctx->CurrentAccount().Owner, "o");
  EXPECT_TRUE(ctx->CurrentResourceGroup().Default);
  EXPECT_TRUE(ctx->HasTargetedResourceGroup());
  EXPECT_EQ(ctx->PluginDirectory(), f.tmp.Join("cfg/plugins/scrutor-service"));
  {
    // The environment is read at each call, not when the context was built: variables set after
    // Context() still change Trace and ColorEnabled, and they win over the host file's values.
    ScopedEnv t("VELMORA_TRACE", "true"), c("NIMBRACLOUD_COLOR", "true");
    EXPECT_EQ(ctx->Trace(), "true");
    EXPECT_EQ(ctx->ColorEnabled(), "true");
  }
  // The settings object lives in the plug-in's directory.
  EXPECT_FALSE(ctx->PluginConfig().Set("latest-prod-version", "1.0.61"));
  // The plug-in's settings are written pretty-printed with two-space indentation and no trailing
  // newline.
  EXPECT_EQ(ReadFile(f.tmp.Join("cfg/plugins/scrutor-service/config.json")),
            "{\n  \"latest-prod-version\": \"1.0.61\"\n}");
  // The store's error callback was never called for any of these reads.
  EXPECT_TRUE(f.errors.empty());
}

// A refresh sends the host's refresh token to the IAMEndpoint with /identity/token appended. It
// returns the token type, a space and the access token, here "Bearer new-access". It rewrites only
// the two token keys, keeping keys it does not know, such as HostOnly.
TEST(PluginContext, RefreshStoresBothTokensAndKeepsEveryOtherKey) {
  Fixture f;
  const std::string before =
      R"({"IAMEndpoint": "https://iam.example", "IAMToken": "Bearer old", "IAMRefreshToken": "old-refresh",
          "HostOnly": [1, "two"], "Region": "nb-eu"})";
  WriteFile(f.Host(), before);
  base::Result<std::string> token = f.Context()->RefreshIAMToken();
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(token.value(), "Bearer new-access");
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_EQ(f.requests[0].IAMEndpoint, "https://iam.example");
  EXPECT_EQ(f.requests[0].TokenEndpoint, "https://iam.example/identity/token");
  EXPECT_EQ(f.requests[0].RefreshToken, "old-refresh");
  // The comparison is of parsed JSON, so key order and whitespace in the rewritten file do not
  // matter, only the values.
  json want = json::parse(before);
  want["IAMToken"] = "Bearer new-access";
  want["IAMRefreshToken"] = "new-refresh";
  EXPECT_EQ(json::parse(ReadFile(f.Host())), want);
}

// IAM_ENDPOINT in the environment wins over the host file's IAMEndpoint when the token endpoint is
// built.
TEST(PluginContext, RefreshPrefersTheEndpointFromTheEnvironment) {
  Fixture f;
  WriteFile(f.Host(), R"({"IAMEndpoint": "https://iam.example", "IAMRefreshToken": "r"})");
  ScopedEnv env("IAM_ENDPOINT", "http://127.0.0.1:9");
  ASSERT_TRUE(f.Context()->RefreshIAMToken().ok());
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_EQ(f.requests[0].TokenEndpoint, "http://127.0.0.1:9/identity/token");
}

TEST(PluginContext, RefreshFailuresLeaveTheHostFileAlone) {
  const std::string before = R"({"IAMToken": "Bearer old", "IAMRefreshToken": "r"})";
  {
    Fixture f;
    WriteFile(f.Host(), before);
    base::Result<std::string> r = f.Context()->RefreshIAMToken();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Message(), "IAM endpoint is not set");
    EXPECT_TRUE(f.requests.empty());
    EXPECT_EQ(ReadFile(f.Host()), before);
  }
  {
    Fixture f;
    WriteFile(f.Host(), before);
    ScopedEnv env("IAM_ENDPOINT", "http://127.0.0.1:9");
    base::Err refused = base::NewError("token service said no");
    f.answer = refused;
    base::Result<std::string> r = f.Context()->RefreshIAMToken();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(refused)) << "the client's error is passed on unchanged";
    EXPECT_EQ(ReadFile(f.Host()), before);
  }
}

// A reply that carries no usable token is a failed refresh: storing it
// would log the user out (an empty token) or break every later run (a line
// break in the host file's token). Nothing is stored, and the failure is
// noted for the runs that wait for this one, without the refresh token.
TEST(PluginContext, RepliesWithoutAUsableTokenRenewNothing) {
  const std::string before = R"({"IAMToken": "Bearer old", "IAMRefreshToken": "old-refresh", "Region": "r"})";
  const plugin::IAMTokens replies[] = {
      {"", "", ""},                       // {}
      {"", "new-refresh", "Bearer"},      // no access_token
      {"new-access", "new-refresh", ""},  // no token_type
      {"new\naccess", "new-refresh", "Bearer"},
      {"new-access", "new-refresh\r\n", "Bearer"},
      {"new-access", "new\x7frefresh", "Bearer"},
      {"new-access", "new-refresh", "Bearer x"},
  };
  for (const plugin::IAMTokens& reply : replies) {
    SCOPED_TRACE(reply.AccessToken + "|" + reply.RefreshToken + "|" + reply.TokenType);
    Fixture f;
    WriteFile(f.Host(), before);
    ScopedEnv env("IAM_ENDPOINT", "http://127.0.0.1:9");
    f.answer = reply;
    base::Result<std::string> r = f.Context()->RefreshIAMToken();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Message(), "the token service's reply holds no usable token");
    EXPECT_EQ(ReadFile(f.Host()), before);
    // The note is written under the plug-in's directory. It names the "refresh-token" key but must
    // not contain the token's value.
    const std::string note = ReadFile(f.tmp.Join("cfg/plugins/scrutor-service/token-refresh-failure.json"));
    EXPECT_NE(note.find("\"refresh-token\""), std::string::npos) << note;
    EXPECT_EQ(note.find("old-refresh"), std::string::npos) << note;
  }
}

// A server that does not rotate refresh tokens leaves refresh_token out of
// its reply: the new access token is stored and the refresh token that was
// sent stays, still valid for the next refresh.
TEST(PluginContext, AReplyWithoutARefreshTokenKeepsTheOneSent) {
  Fixture f;
  WriteFile(f.Host(), R"({"IAMToken": "Bearer old", "IAMRefreshToken": "old-refresh", "Region": "r"})");
  ScopedEnv env("IAM_ENDPOINT", "http://127.0.0.1:9");
  f.answer = plugin::IAMTokens{"new-access", "", "Bearer"};
  base::Result<std::string> r = f.Context()->RefreshIAMToken();
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r.value(), "Bearer new-access");
  EXPECT_EQ(
      json::parse(ReadFile(f.Host())),
      json::parse(R"({"IAMToken": "Bearer new-access", "IAMRefreshToken": "old-refresh", "Region": "r"})"));
}

// The host logs out, or in again, while the token request is out. The new
// tokens belong to the session whose refresh token they cost, so they go
// only into a file that still holds it, for the same account; otherwise the
// host's session wins. Its token is used when it is for the account this
// run works for and usable; else the run fails and asks for a log-in.
TEST(PluginContext, ALogOutOrLogInDuringARefreshIsNeverUndone) {
  const std::string before = R"({"IAMToken": "Bearer old", "IAMRefreshToken": "old-refresh",
      "Account": {"GUID": "acct-a"}, "Region": "r"})";
  struct Case {
    const char* name;
    std::string host;  // what the host writes while the request is out
    bool reuse;        // the host's token is this account's and usable
  };
  const Case cases[] = {
      {"log-out", R"({"IAMToken": "", "IAMRefreshToken": "", "Account": {"GUID": ""}, "Region": "r"})",
       false},
      {"another user",
       R"({"IAMToken": "Bearer b", "IAMRefreshToken": "b-refresh", "Account": {"GUID": "acct-b"}})", false},
      {"the same user again",
       R"({"IAMToken": "Bearer again", "IAMRefreshToken": "again-refresh", "Account": {"GUID": "acct-a"}})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host may write its file in two ways: a rename over it, which gives a new file, or
    // truncation in place. Both must be seen as a change.
    for (bool byRename : {false, true}) {
      Fixture f;
      WriteFile(f.Host(), before);
      ScopedEnv env("IAM_ENDPOINT", "http://127.0.0.1:9");
      auto ctx = plugin::NewPluginContext(
          f.tmp.Join("cfg/plugins/scrutor-service"),
          coreconfig::NewCoreConfigFromPath(f.Host(), f.CF(),
                                            [&](const base::Err& e) { f.errors.push_back(e.Message()); }),
          [&](const plugin::TokenRequest&) -> base::Result<plugin::IAMTokens> {
            if (byRename) {
              WriteFile(f.tmp.Join("cfg/host.json"), c.host);
              std::filesystem::rename(f.tmp.Join("cfg/host.json"), f.Host());
            } else {
              std::ofstream(f.Host(), std::ios::trunc) << c.host;
            }
            return plugin::IAMTokens{"new-access", "new-refresh", "Bearer"};
          });
      // The predicate rejects the old token and the empty token. The log-out case fails because
      // its token is empty. The "another user" token is usable, so that case fails because of its
      // account GUID. Only "Bearer again" for acct-a is reused.
      auto usable = [](const std::string& token) { return token != "Bearer old" && !token.empty(); };
      base::Result<plugin::RenewedTokens> r = ctx->RenewIAMToken(usable);
      // The host's write must survive in every case: new-access is never stored over it.
      EXPECT_EQ(ReadFile(f.Host()), c.host) << "by rename: " << byRename;
      EXPECT_TRUE(f.errors.empty());
      if (c.reuse) {
        ASSERT_TRUE(r.ok()) << r.error().Message();
        EXPECT_EQ(r.value().Token, "Bearer again");
        EXPECT_TRUE(r.value().Reused);
      } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().Message(), "the host's log-in changed while the token was renewed");
      }
    }
  }
}

// InitPluginContext reads the environment's configuration directory and turns
// every failure of the host file into a stop.
struct ConfigHome {
  // Members are initialised in declaration order, so tmp must come first: home needs tmp.Join for
  // its value.
  TempDir tmp;
  ScopedEnv home{"NIMBRACLOUD_CONFIG_HOME", tmp.Join("cfg").c_str()};
  // IAM_ENDPOINT is unset so that only the host file's IAMEndpoint can supply the endpoint.
  ScopedEnv iam{"IAM_ENDPOINT", nullptr};
};

TEST(InitPluginContext, UsesTheConfigurationDirectoryOfTheEnvironment) {
  ConfigHome h;
  // The endpoint's scheme makes the real token client refuse before any
  // connection is tried.
  WriteFile(h.tmp.Join("cfg/config.json"), R"({"Locale": "fr_FR", "IAMEndpoint": "ftp://127.0.0.1:9"})");
  auto ctx = plugin::InitPluginContext("scrutor-service");
  EXPECT_EQ(ctx->Locale(), "fr_FR");
  // In the system's own separators.
  EXPECT_EQ(std::filesystem::path(ctx->PluginDirectory()),
            std::filesystem::path(h.tmp.Join("cfg/plugins/scrutor-service")).lexically_normal());
  base::Result<std::string> r = ctx->RefreshIAMToken();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "unsupported protocol scheme \"ftp\"");
}

// Host-file text that is not JSON reads as an empty object, so each setting is "". The file is not
// rewritten, so the host's text is kept.
TEST(InitPluginContext, NonJSONHostFileIsReadAsEmptyAndKept) {
  ConfigHome h;
  WriteFile(h.tmp.Join("cfg/config.json"), "{ not json");
  auto ctx = plugin::InitPluginContext("scrutor-service");
  EXPECT_EQ(ctx->Locale(), "");
  EXPECT_EQ(ctx->Trace(), "");
  EXPECT_EQ(ReadFile(h.tmp.Join("cfg/config.json")), "{ not json");
}

TEST(InitPluginContext, HostFileFailuresStopWithAConfigurationError) {
  {
    ConfigHome h;
    // A plain file named cfg stands where the configuration directory must be created, so creating
    // the directory fails.
    WriteFile(h.tmp.Join("cfg"), "a file where the directory should be");
    auto ctx = plugin::InitPluginContext("scrutor-service");
    // The failure is raised as base::Stop at the first accessor call, not by InitPluginContext
    // itself. The message has the form "configuration error: mkdir <path>: not a directory".
    try {
      ctx->Locale();
      // This line is reached only if Locale returned without the expected stop.
      ADD_FAILURE() << "no stop";
    } catch (const base::Stop& s) {
      EXPECT_EQ(s.Text(), "configuration error: mkdir " + h.tmp.Join("cfg") + ": not a directory");
    }
  }
}

}  // namespace
