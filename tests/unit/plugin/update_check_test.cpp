#include "plugin/update_check.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/build_settings.h"
#include "base/rfc3339.h"
#include "sdk/trace/trace.h"
#include "support/fake_context.h"
#include "support/fake_transport.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono;
using plugin::VersionType;

constexpr sys_seconds kNow = sys_days(2024y / March / 1) + 12h;

// A context whose settings live in a temporary directory.
class SettingsContext : public testsupport::FakeContext {
 public:
  std::string endpoint;
  std::string APIEndpoint() override { return endpoint; }
  pluginconfig::PluginConfig& PluginConfig() override { return config; }

  testsupport::TempDir dir;
  pluginconfig::pluginConfig config{dir.Join("config.json")};
};

std::string stored(SettingsContext& ctx, const std::string& key) {
  std::optional<nlohmann::json> v = ctx.config.Get(key);
  return v && v->is_string() ? v->get<std::string>() : (v ? "<" + v->dump() + ">" : "<absent>");
}

std::string ago(seconds s) {
  return rfc3339::Format(kNow - s, 0);
}

// The trace of one test, restored to discarding afterwards.
class LatestVersion : public ::testing::Test {
 protected:
  void SetUp() override { trace::TraceLoggerSlot() = trace::NewStreamLogger(out); }
  void TearDown() override { trace::ResetTraceLoggerForTests(); }

  plugin::UpdateCheckEnv env(std::shared_ptr<rest::Transport> transport = nullptr) {
    return {[] { return system_clock::time_point(kNow); }, std::move(transport)};
  }

  std::ostringstream out;
};

bool operator==(const VersionType& a, const VersionType& b) {
  return a.Major == b.Major && a.Minor == b.Minor && a.Build == b.Build;
}

TEST(GetVersion, ThreePartsWithNonNumbersAsZero) {
  struct Case {
    const char* text;
    std::optional<VersionType> want;
  };
  const Case cases[] = {
      {"1.0.62", VersionType{1, 0, 62}},
      {"1.0.61-beta", VersionType{1, 0, 0}},
      {"x.+2.-3", VersionType{0, 2, -3}},
      {"1..2", VersionType{1, 0, 2}},
      {"1.0.99999999999", VersionType{1, 0, 0}},  // does not fit
      {"1.0. 5", VersionType{1, 0, 0}},
      {"1.0", std::nullopt},
      {"1.0.6.2", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    base::Result<VersionType> got = plugin::getVersion(c.text);
    if (!c.want) {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error().Message(), "could not parse version string");
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_TRUE(got.value() == *c.want) << c.text << " gave " << got.value().String();
  }
}

TEST(PluginListURL, StagingReplacesTheFirstProductionPrefix) {
  const std::string prod(buildsettings::ProdRepoPrefix());
  const std::string stage(buildsettings::StageRepoPrefix());
  struct Case {
    std::optional<std::string> setting;  // plugin-repo-url in the settings file
    bool staging;
    std::string want;
  };
  const Case cases[] = {
      {std::nullopt, false, std::string(buildsettings::PluginRepoURL())},
      {std::nullopt, true, stage + "/vq/list/scrutor-service"},
      {"http://127.0.0.1:9/vq/list/scrutor-service", true, "http://127.0.0.1:9/vq/list/scrutor-service"},
      {prod + "/vq/list/scrutor-service?mirror=" + prod, true,
       stage + "/vq/list/scrutor-service?mirror=" + prod},
  };
  for (const Case& c : cases) {
    SettingsContext ctx;
    if (c.setting) {
      ASSERT_FALSE(ctx.config.Set("plugin-repo-url", *c.setting));
    }
    EXPECT_EQ(plugin::pluginListURL(ctx, c.staging), c.want);
  }
}

const char* const kKeys[] = {"latest-prod-version", "latest-prod-version-checked",
                             "latest-prod-version-informed"};

TEST_F(LatestVersion, RepositoryRepliesThatTellNothingLeaveTheCacheAlone) {
  const std::string url(buildsettings::PluginRepoURL());
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"error status", 500, R"([{"version":"1.0.62"}])"},
      {"object", 200, R"({"version":"1.0.62"})"},
      {"empty list", 200, "[]"},
      {"number version", 200, R"([{"version":1}])"},
      {"number update time", 200, R"([{"version":"1.0.62","updated":5}])"},
      {"two-part version", 200, R"([{"version":"1.0.62"},{"version":"1.0"}])"},
      {"list of texts", 200, R"(["1.0.62"])"},
      {"not JSON", 200, "<html>"},
      {"deep nesting", 200, std::string(100000, '[') + std::string(100000, ']')},
  };
  for (const Case& c : cases) {
    auto transport = std::make_shared<testsupport::FakeTransport>();
    transport->Reply("GET", url, c.status, c.body);
    SettingsContext ctx;
    ASSERT_FALSE(ctx.config.Set("latest-prod-version-informed", ago(60s)));
    VersionType got = plugin::getLatestPluginVersion(ctx, false, env(transport));
    EXPECT_TRUE(got == VersionType{}) << c.name;
    EXPECT_EQ(stored(ctx, kKeys[0]), "<absent>") << c.name;
    EXPECT_EQ(stored(ctx, kKeys[1]), "<absent>") << c.name;
    EXPECT_EQ(stored(ctx, kKeys[2]), ago(60s)) << c.name;
  }
  auto failing = std::make_shared<testsupport::FakeTransport>();
  failing->Fail("GET", url, base::NewError("connection refused"));
  SettingsContext ctx;
  EXPECT_TRUE(plugin::getLatestPluginVersion(ctx, false, env(failing)) == VersionType{});
  EXPECT_EQ(stored(ctx, kKeys[0]), "<absent>");
}

TEST_F(LatestVersion, RepositoryAnswerIsCachedWithTheCheckTimeAndAnEmptyInformedStamp) {
  const std::string url(buildsettings::PluginRepoURL());
  auto transport = std::make_shared<testsupport::FakeTransport>();
  transport->Reply("GET", url, 200,
                   R"([{"version":"1.0.60","updated":"2024-01-01T00:00:00Z"},)"
                   R"({"version":"1.0.62-rc","updated":"2024-02-01T00:00:00Z"}])");
  SettingsContext ctx;
  ASSERT_FALSE(ctx.config.Set("latest-prod-version-informed", ago(60s)));
  VersionType got = plugin::getLatestPluginVersion(ctx, false, env(transport));
  EXPECT_TRUE(got == (VersionType{1, 0, 0})) << got.String();
  EXPECT_EQ(stored(ctx, kKeys[0]), "1.0.62-rc");
  EXPECT_EQ(rfc3339::Parse(stored(ctx, kKeys[1])), system_clock::time_point(kNow));
  EXPECT_EQ(stored(ctx, kKeys[2]), "");

  ASSERT_EQ(transport->optionsSeen.size(), 1u);
  EXPECT_EQ(transport->optionsSeen[0].Deadline, 3s);
  EXPECT_TRUE(transport->requests[0].header.find("Authorization") == transport->requests[0].header.end());
  EXPECT_EQ(out.str(), "calling plugin list endpoint: " + url +
                           "\nlocated sv versions: [{1.0.60 2024-01-01T00:00:00Z} {1.0.62-rc "
                           "2024-02-01T00:00:00Z}]\nlatest prod version is 1.0.0\n");
}

// The trace of a cached version checked at `at`: its exact age.
std::string cacheCheck(const std::string& checked, sys_seconds at) {
  int64_t age = (kNow - at).count();
  std::string trace = "Located cached latest version: 1.0.62 @ " + checked + "\nLast cache check " +
                      std::to_string(age) + ".  Threshold is 21600\n";
  return age < 21600 ? trace + "Cache is still valid, returning value: 1.0.62\n" : trace;
}

TEST_F(LatestVersion, CacheAgeDecidesBetweenCacheAndRepository) {
  const std::string url = std::string(buildsettings::StageRepoPrefix()) + "/vq/list/scrutor-service";
  struct Case {
    std::string checked;
    std::string trace;  // what the trace shows before the outcome
    bool cached;
  };
  const Case cases[] = {
      {ago(21599s),
       "Located cached latest version: 1.0.62 @ 2024-03-01T06:00:01Z\nLast cache check 21599.  Threshold is "
       "21600\nCache is still valid, returning value: 1.0.62\n",
       true},
      {rfc3339::Format(kNow + 90s, 3600),
       "Located cached latest version: 1.0.62 @ 2024-03-01T13:01:30+01:00\nLast cache check -90.  Threshold "
       "is "
       "21600\nCache is still valid, returning value: 1.0.62\n",
       true},
      {ago(21600s),
       "Located cached latest version: 1.0.62 @ 2024-03-01T06:00:00Z\nLast cache check 21600.  Threshold is "
       "21600\n",
       false},
      {"yesterday", "Located cached latest version: 1.0.62 @ yesterday\n", false},
      // Beyond the clock's range the age is still exact, to the second.
      {"2300-06-01T00:00:00Z", cacheCheck("2300-06-01T00:00:00Z", sys_days(2300y / June / 1)), true},
      {"2999-01-01T00:00:00Z", cacheCheck("2999-01-01T00:00:00Z", sys_days(2999y / January / 1)), true},
      {"9999-12-31T23:59:59Z", cacheCheck("9999-12-31T23:59:59Z", sys_days(9999y / December / 31) + 86399s),
       true},
      {"0001-01-01T00:00:00Z", cacheCheck("0001-01-01T00:00:00Z", sys_days(1y / January / 1)), false},
  };
  for (const Case& c : cases) {
    out.str("");
    auto transport = std::make_shared<testsupport::FakeTransport>();
    if (!c.cached) transport->Reply("GET", url, 200, R"([{"version":"1.0.70"}])");
    SettingsContext ctx;
    ASSERT_FALSE(ctx.config.Set("latest-stage-version", "1.0.62"));
    ASSERT_FALSE(ctx.config.Set("latest-stage-version-checked", c.checked));
    VersionType got = plugin::getLatestPluginVersion(ctx, true, env(transport));
    if (c.cached) {
      EXPECT_TRUE(got == (VersionType{1, 0, 62})) << c.checked;
      EXPECT_EQ(out.str(), c.trace + "latest stage version is 1.0.62\n");
      EXPECT_EQ(stored(ctx, "latest-stage-version-checked"), c.checked);
    } else {
      EXPECT_TRUE(got == (VersionType{1, 0, 70})) << c.checked;
      EXPECT_EQ(out.str(), c.trace + "calling plugin list endpoint: " + url +
                               "\nlocated sv versions: [{1.0.70 }]\nlatest stage version is 1.0.70\n");
      EXPECT_EQ(stored(ctx, "latest-stage-version"), "1.0.70");
    }
  }
}

// Settings and replies are outside text: the trace shows their controls and
// colour escapes as escapes, each value on its one line.
TEST_F(LatestVersion, TracedSettingsAndRepliesAreInert) {
  const std::string url(buildsettings::PluginRepoURL());
  auto transport = std::make_shared<testsupport::FakeTransport>();
  transport->Reply(
      "GET", url, 200,
      "[{\"version\":\"1.0.62\",\"updated\":\"\\u001b[31mred\\u200b\\nlatest prod version is 9.9.9\"}]");
  SettingsContext ctx;
  ASSERT_FALSE(ctx.config.Set("latest-prod-version", "1.0.6\x1b[32m"));
  ASSERT_FALSE(ctx.config.Set("latest-prod-version-checked", "\x1b[1myesterday\xe2\x80\xa8"));
  VersionType got = plugin::getLatestPluginVersion(ctx, false, env(transport));
  EXPECT_TRUE(got == (VersionType{1, 0, 62})) << got.String();
  EXPECT_EQ(out.str(),
            "Located cached latest version: 1.0.6\\x1b[32m @ \\x1b[1myesterday\\u2028\n"
            "calling plugin list endpoint: " +
                url +
                "\nlocated sv versions: [{1.0.62 \\x1b[31mred\\u200b\\nlatest prod version is 9.9.9}]\n"
                "latest prod version is 1.0.62\n");
}

TEST_F(LatestVersion, MessageIsRecordedAndThenQuietForSixHours) {
  SettingsContext ctx;
  system_clock::time_point now = kNow;
  plugin::UpdateCheckEnv clock{[&now] { return now; }, nullptr};

  EXPECT_FALSE(plugin::MessagePrintedRecently(ctx, plugin::kStageVersionMessage, clock));
  EXPECT_EQ(rfc3339::Parse(stored(ctx, "latest-stage-version-informed")), now);
  EXPECT_EQ(stored(ctx, "latest-prod-version-informed"), "<absent>");

  now = kNow + 21599s;
  EXPECT_TRUE(plugin::MessagePrintedRecently(ctx, plugin::kStageVersionMessage, clock));
  EXPECT_EQ(rfc3339::Parse(stored(ctx, "latest-stage-version-informed")), system_clock::time_point(kNow));
  now = kNow + 21600s;
  EXPECT_FALSE(plugin::MessagePrintedRecently(ctx, plugin::kStageVersionMessage, clock));
  EXPECT_EQ(rfc3339::Parse(stored(ctx, "latest-stage-version-informed")), now);

  ASSERT_FALSE(ctx.config.Set("latest-prod-version-informed", "not a time"));
  EXPECT_FALSE(plugin::MessagePrintedRecently(ctx, plugin::kProdVersionMessage, clock));
  EXPECT_EQ(rfc3339::Parse(stored(ctx, "latest-prod-version-informed")), now);
}

}  // namespace
