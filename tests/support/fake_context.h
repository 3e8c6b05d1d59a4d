// A plug-in context whose answers a test sets, for in-process runs.
#pragma once

#include <functional>
#include <string>

#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "support/test_support.h"

namespace testsupport {

class FakeContext : public plugin::PluginContext {
 public:
  // The plug-in's settings live in a directory of the test's own; the update
  // check of an in-process run finds a repository address where nothing
  // listens, so it never leaves the machine.
  FakeContext() { (void)config_.Set("plugin-repo-url", kClosedRepoURL); }

  static constexpr const char* kClosedRepoURL = "http://127.0.0.1:9/vq/list/scrutor-service";

  std::string cliName = "nimbracloud";
  std::string commandNamespace = "sv";
  std::string locale;
  std::string trace;
  // Runs at every Locale() call; a test can raise a stop from here.
  std::function<void()> onLocale;

  std::string APIEndpoint() override { return {}; }
  std::string DORVEnvID() override { return {}; }
  std::string CLIName() override { return cliName; }
  std::string CloudName() override { return {}; }
  std::string CloudType() override { return {}; }
  std::string ColorEnabled() override { return {}; }
  std::string CommandNamespace() override { return commandNamespace; }
  std::string ConsoleEndpoint() override { return {}; }
  plugin::Account CurrentAccount() override { return {}; }
  plugin::Region CurrentRegion() override { return {}; }
  plugin::ResourceGroup CurrentResourceGroup() override { return {}; }
  int64_t HTTPTimeout() override { return 0; }
  bool HasAPIEndpoint() override { return false; }
  bool HasTargetedAccount() override { return false; }
  bool HasTargetedCF() override { return false; }
  bool HasTargetedDORV() override { return false; }
  bool HasTargetedPublicCF() override { return false; }
  bool HasTargetedRegion() override { return false; }
  bool HasTargetedResourceGroup() override { return false; }
  std::string IAMEndpoint() override { return {}; }
  std::string IAMRefreshToken() override { return {}; }
  std::string IAMToken() override { return {}; }
  std::string IMSAccountID() override { return {}; }
  bool IsLoggedIn() override { return false; }
  bool IsLoggedInWithServiceID() override { return false; }
  bool IsSSLDisabled() override { return false; }
  std::string Locale() override {
    if (onLocale) onLocale();
    return locale;
  }
  pluginconfig::PluginConfig& PluginConfig() override { return config_; }
  std::string PluginDirectory() override { return {}; }
  base::Result<std::string> RefreshIAMToken() override { return base::NewError("IAM endpoint is not set"); }
  base::Result<plugin::RenewedTokens> RenewIAMToken(const std::function<bool(const std::string&)>&) override {
    return base::NewError("IAM endpoint is not set");
  }
  std::string Trace() override { return trace; }
  std::string UserEmail() override { return {}; }
  bool VersionCheckEnabled() override { return false; }

 private:
  TempDir dir_;
  pluginconfig::pluginConfig config_{dir_.Join("config.json")};
};

}  // namespace testsupport
