// The update check seen from the host's side: the plug-in's settings file as
// the cache, a loopback plug-in repository, and the notice on standard output
// ahead of the command's own output.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/build_settings.h"
#include "base/rfc3339.h"
#include "e2e/update_check.h"
#include "support/fault_server.h"

namespace {

using namespace std::chrono;
using nlohmann::json;
using testsupport::ProcessResult;

std::string message(const std::string& version, const std::string& command) {
  return "\nPlugin version " + version + " is now available. To update run: " + command + "\n\n";
}
const std::string kProdCommand = "nimbracloud plugin update sv";

// True when the text is an RFC 3339 time within a minute of now.
bool justNow(const json& value) {
  if (!value.is_string()) return false;
  std::optional<system_clock::time_point> t = rfc3339::Parse(value.get<std::string>());
  return t && *t > system_clock::now() - 1min && *t < system_clock::now() + 1min;
}

using e2e::ago;
using e2e::UpdateCheck;

TEST_F(UpdateCheck, FreshNewerCacheIsShownOnceWithoutAskingTheRepository) {
  const std::string help = plainOutput();
  const std::string checked = ago(1h);
  writeSettings({{"latest-prod-version", "1.0.62"},
                 {"latest-prod-version-checked", checked},
                 {"latest-prod-version-informed", ""}});

  ProcessResult first = runSv();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, message("1.0.62", kProdCommand) + help);
  EXPECT_EQ(first.err, "");
  json after = settings();
  EXPECT_EQ(after["latest-prod-version"], "1.0.62");
  EXPECT_EQ(after["latest-prod-version-checked"], checked);
  EXPECT_TRUE(justNow(after["latest-prod-version-informed"])) << after.dump();

  const std::string bytes = testsupport::ReadFile(settingsPath());
  ProcessResult second = runSv();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, help);
  EXPECT_EQ(testsupport::ReadFile(settingsPath()), bytes);
  EXPECT_TRUE(seen().empty());
}

// A log-in to another cloud rewrites the settings while the update check
// asks the repository (by rename, or in place). The check's save applies
// its own keys to the file as it stands: the new cloud's endpoints stay, so
// the next run does not send the new log-in's token to the old API.
TEST_F(UpdateCheck, ItsSaveKeepsWhatALogInWroteMeanwhile) {
  const json oldCloud = {{"api-cs-endpoint", "https://api.first.nimbra.example"},
                         {"plugin-repo-url", "https://plugins.first.nimbra.example/vq/list/scrutor-service"},
                         {"latest-prod-version-checked", ago(7h)}};
  json newCloud = oldCloud;
  newCloud["api-cs-endpoint"] = "https://api.second.nimbra.example";
  newCloud["plugin-repo-url"] = "https://plugins.second.nimbra.example/vq/list/scrutor-service";
  for (bool byRename : {true, false}) {
    SCOPED_TRACE(byRename ? "by rename" : "in place");
    writeSettings(oldCloud);
    whileAsked = [&] {
      if (byRename) {
        testsupport::WriteFile(settingsPath() + ".new", newCloud.dump());
        std::filesystem::rename(settingsPath() + ".new", settingsPath());
      } else {
        std::ofstream(settingsPath(), std::ios::trunc) << newCloud.dump();
      }
    };
    ProcessResult r = runSv();
    EXPECT_EQ(r.status, 0) << r.err;
    json after = settings();
    EXPECT_EQ(after["api-cs-endpoint"], newCloud["api-cs-endpoint"]);
    EXPECT_EQ(after["plugin-repo-url"], newCloud["plugin-repo-url"]);
    EXPECT_EQ(after["latest-prod-version"], "1.0.62");
    EXPECT_TRUE(justNow(after["latest-prod-version-checked"])) << after.dump();
  }
}

TEST_F(UpdateCheck, TurnedOffItAsksNothingAndWritesNothing) {
  const std::string help = plainOutput();
  struct Case {
    const char* name;
    std::map<std::string, std::optional<std::string>> env;
    json settingsFile;
  };
  const Case cases[] = {
      {"environment", {{"CKX_UPDATE_CHECK", "false"}}, json::object()},
      {"settings file", {}, {{"update-check", "false"}}},
      {"environment over the file", {{"CKX_UPDATE_CHECK", "0"}}, {{"update-check", "true"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json file = c.settingsFile;
    file["latest-prod-version"] = "1.0.62";
    file["latest-prod-version-checked"] = ago(7h);
    file["latest-prod-version-informed"] = "";
    writeSettings(file);
    const std::string bytes = testsupport::ReadFile(settingsPath());
    ProcessResult r = runSv(c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, help);
    EXPECT_EQ(testsupport::ReadFile(settingsPath()), bytes);
  }
  EXPECT_TRUE(seen().empty());
}

TEST_F(UpdateCheck, StaleCacheIsRefreshedFromTheRepository) {
  latest = "1.0.61";
  writeSettings({{"latest-prod-version", "1.0.60"},
                 {"latest-prod-version-checked", ago(7h)},
                 {"latest-prod-version-informed", ago(1h)}});

  ProcessResult r = runSv();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, plainOutput());
  EXPECT_EQ(seen(), std::vector<std::string>{std::string(buildsettings::ProdRepoPrefix())});
  json after = settings();
  EXPECT_EQ(after["latest-prod-version"], "1.0.61");
  EXPECT_TRUE(justNow(after["latest-prod-version-checked"])) << after.dump();
  EXPECT_EQ(after["latest-prod-version-informed"], "");
}

TEST_F(UpdateCheck, RepositoryThatNeverAnswersCostsThreeSecondsAndChangesNothing) {
  testsupport::FaultServer silent(testsupport::Fault::Silence());
  writeSettings({{"latest-prod-version", "1.0.62"},
                 {"latest-prod-version-checked", ago(7h)},
                 {"latest-prod-version-informed", ""}});
  const std::string bytes = testsupport::ReadFile(settingsPath());

  auto start = steady_clock::now();
  ProcessResult r = runSv({{"CKX_PLUGIN_REPO_URL", silent.URL() + "/vq/list/scrutor-service"}});
  auto took = steady_clock::now() - start;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, plainOutput());
  EXPECT_EQ(testsupport::ReadFile(settingsPath()), bytes);
  // The repository's time-out ended the wait, not an early failure.
  EXPECT_GE(took, 2900ms);
  EXPECT_LT(took, 20s);
}

TEST_F(UpdateCheck, CachedVersionTexts) {
  const std::string help = plainOutput();
  struct Case {
    const char* name;
    std::string cached;
    std::map<std::string, std::optional<std::string>> env;
    std::string shown;  // the version the notice names; empty for none
    size_t calls;
  };
  const Case cases[] = {
      {"two parts are unusable", "1.0", {}, "1.0.62", 1},
      {"a part that is no number reads as 0", "1.1.61-beta", {}, "1.1.0", 0},
      {"equal to the own version", "1.0.61", {}, "", 0},
      {"the environment overrides the cache", "1.0.61", {{"CKX_LATEST_PROD_VERSION", "1.0.70"}}, "1.0.70", 0},
  };
  for (const Case& c : cases) {
    mirrors.clear();
    writeSettings({{"latest-prod-version", c.cached},
                   {"latest-prod-version-checked", ago(1h)},
                   {"latest-prod-version-informed", ""}});
    const std::string bytes = testsupport::ReadFile(settingsPath());
    ProcessResult r = runSv(c.env);
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out, (c.shown.empty() ? "" : message(c.shown, kProdCommand)) + help) << c.name;
    EXPECT_EQ(seen().size(), c.calls) << c.name;
    if (c.shown.empty()) {
      EXPECT_EQ(testsupport::ReadFile(settingsPath()), bytes) << c.name;
    }
  }
}

// RFC 3339 reaches the year 9999, the clock only 2262: a check time beyond
// it is still in the future, and one before 1677 still in the past.
TEST_F(UpdateCheck, CheckTimesBeyondTheClocksYearsKeepTheirSide) {
  const std::string help = plainOutput();
  const std::pair<const char*, size_t> cases[] = {
      {"2999-01-01T00:00:00Z", 0},
      {"9999-12-31T23:59:59+14:00", 0},
      {"0001-01-01T00:00:00Z", 1},
  };
  {
    std::lock_guard<std::mutex> lock(mu);
    latest = "1.0.63";
  }
  for (const auto& [checked, calls] : cases) {
    mirrors.clear();
    writeSettings({{"latest-prod-version", "1.0.62"},
                   {"latest-prod-version-checked", checked},
                   {"latest-prod-version-informed", ""}});
    ProcessResult r = runSv();
    EXPECT_EQ(r.status, 0) << checked << r.err;
    EXPECT_EQ(r.out, message(calls ? "1.0.63" : "1.0.62", kProdCommand) + help) << checked;
    EXPECT_EQ(seen().size(), calls) << checked;
    EXPECT_EQ(settings()["latest-prod-version"], calls ? "1.0.63" : "1.0.62") << checked;
  }
}

TEST_F(UpdateCheck, StagingEndpointUsesTheStagingRepositoryAndKeys) {
  const std::string help = plainOutput();
  testsupport::WriteFile(
      home.Join(".nimbracloud/config.json"),
      R"({"SDKVersion": "1.0.0", "APIEndpoint": "https://containers.test.cloud.nimbra.example"})");
  const json prodKeys = {{"latest-prod-version", "1.0.99"},
                         {"latest-prod-version-checked", ago(1h)},
                         {"latest-prod-version-informed", ""}};
  writeSettings(prodKeys);

  ProcessResult r = runSv();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, message("1.0.62", "nimbracloud plugin update sv -r stage") + help);
  EXPECT_EQ(seen(), std::vector<std::string>{std::string(buildsettings::StageRepoPrefix())});
  json after = settings();
  EXPECT_EQ(after["latest-stage-version"], "1.0.62");
  EXPECT_TRUE(justNow(after["latest-stage-version-checked"])) << after.dump();
  EXPECT_TRUE(justNow(after["latest-stage-version-informed"])) << after.dump();
  for (const auto& [key, value] : prodKeys.items()) EXPECT_EQ(after[key], value) << key;
}

}  // namespace
