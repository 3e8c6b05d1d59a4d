// The update check's fixture: a fresh home, a loopback plug-in repository
// that lists two versions, and the plug-in's settings file as the cache.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/build_settings.h"
#include "base/rfc3339.h"
#include "e2e/plugin_run.h"
#include "support/loopback.h"

namespace e2e {

// The time that long ago, as RFC 3339.
inline std::string ago(std::chrono::system_clock::duration d) {
  return rfc3339::Format(std::chrono::system_clock::now() - d, 0);
}

class UpdateCheck : public PluginRun {
 protected:
  void SetUp() override {
    repo.server().Get(
        "/vq/list/scrutor-service", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard<std::mutex> lock(mu);
          mirrors.push_back(req.get_param_value("mirror"));
          if (whileAsked) whileAsked();
          res.set_content(R"([{"version":"1.0.50","updated":"2024-01-01T00:00:00Z"},{"version":")" + latest +
                              R"(","updated":"2024-02-01T00:00:00Z"}])",
                          "application/json");
        });
    repo.Start();
  }

  // The repository's list URL carries the production prefix in its query, so
  // the staging derivation shows in the request the repository receives.
  std::string repoURL() const {
    return repo.URL() + "/vq/list/scrutor-service?mirror=" + std::string(buildsettings::ProdRepoPrefix());
  }

  testsupport::ProcessResult runSv(std::map<std::string, std::optional<std::string>> env = {}) {
    if (!env.count("CKX_PLUGIN_REPO_URL")) env["CKX_PLUGIN_REPO_URL"] = repoURL();
    return Run({"logging"}, WithEnv(std::move(env)));
  }

  std::string settingsPath() const { return home.Join(".nimbracloud/plugins/scrutor-service/config.json"); }
  void writeSettings(const nlohmann::json& j) { testsupport::WriteFile(settingsPath(), j.dump()); }
  nlohmann::json settings() const { return nlohmann::json::parse(testsupport::ReadFile(settingsPath())); }

  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> lock(mu);
    return mirrors;
  }

  // The command's own output, with no notice ahead of it.
  std::string plainOutput() {
    testsupport::ProcessResult r =
        Run({"logging"}, WithEnv({{"CKX_LATEST_PROD_VERSION", "1.0.61"},
                                  {"CKX_LATEST_PROD_VERSION_CHECKED", ago(std::chrono::seconds(0))}}));
    EXPECT_EQ(r.status, 0);
    return r.out;
  }

  testsupport::LoopbackServer repo;
  std::string latest = "1.0.62";
  // Runs while the repository is asked, before it answers.
  std::function<void()> whileAsked;
  std::mutex mu;
  std::vector<std::string> mirrors;
};

}  // namespace e2e
