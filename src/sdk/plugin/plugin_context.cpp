#include "sdk/plugin/plugin_context.h"

#include "sdk/configuration/environment.h"
#include "sdk/plugin/plugin_config.h"

namespace plugin {

namespace {

// Answers from the environment; the host configuration file is read by the
// host-integration layer.
class pluginContext : public PluginContext {
 public:
  explicit pluginContext(std::string dir) : dir_(std::move(dir)), config_(dir_ + "/config.json") {}

  std::string APIEndpoint() override { return {}; }
  std::string DORVEnvID() override { return {}; }
  std::string CLIName() override { return environment::CLIName.Get(); }
  std::string CloudName() override { return {}; }
  std::string CloudType() override { return {}; }
  std::string ColorEnabled() override { return environment::Color.Get(); }
  std::string CommandNamespace() override { return environment::PluginNamespace.Get(); }
  std::string ConsoleEndpoint() override { return {}; }
  Account CurrentAccount() override { return {}; }
  Region CurrentRegion() override { return {}; }
  ResourceGroup CurrentResourceGroup() override { return {}; }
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
  std::string Locale() override { return {}; }
  pluginconfig::PluginConfig& PluginConfig() override { return config_; }
  std::string PluginDirectory() override { return dir_; }
  base::Result<std::string> RefreshIAMToken() override { return base::NewError("IAM endpoint is not set"); }
  std::string Trace() override { return environment::Trace.Get(); }
  std::string UserEmail() override { return {}; }
  bool VersionCheckEnabled() override { return true; }

 private:
  std::string dir_;
  pluginconfig::PluginConfig config_;
};

}  // namespace

std::shared_ptr<PluginContext> InitPluginContext(const std::string& pluginName) {
  return std::make_shared<pluginContext>(pluginName);
}

}  // namespace plugin
