#include "sdk/plugin/plugin_context.h"

#include <fmt/format.h>

#include "platform/env.h"
#include "platform/paths.h"
#include "sdk/authentication/iam/iam.h"
#include "sdk/configuration/compare_version.h"
#include "sdk/configuration/config_helpers.h"
#include "sdk/configuration/core_config.h"
#include "sdk/configuration/environment.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_settings.h"
#include "sdk/rest/system_transport.h"

namespace plugin {

namespace {

// Hosts whose SDK predates this version kept the API endpoint only in the
// Cloud Foundry settings.
constexpr const char* kEndpointInHostStoreSince = "0.1.1";

// The lock file in the plug-in's directory that guards writes of the host
// configuration file.
constexpr const char* kHostLockName = "host-config.lock";

class pluginContext : public PluginContext {
 public:
  pluginContext(std::string dir, std::shared_ptr<coreconfig::ReadWriter> store, TokenRequester requestTokens)
      : dir_(std::move(dir)),
        store_(std::move(store)),
        cf_(store_->CFConfig()),
        config_(platform::JoinPath(dir_, "config.json")),
        requestTokens_(std::move(requestTokens)) {}

  std::string APIEndpoint() override {
    if (coreconfig::CompareVersion(store_->SDKVersion(), kEndpointInHostStoreSince) >= 0) {
      return store_->APIEndpoint();
    }
    return cf_->APIEndpoint();
  }
  std::string DORVEnvID() override { return store_->DORVEnvID(); }
  std::string CLIName() override { return environment::CLIName.Get(); }
  std::string CloudName() override { return store_->CloudName(); }
  std::string CloudType() override { return store_->CloudType(); }
  std::string ColorEnabled() override {
    std::string env = environment::Color.Get();
    return env.empty() ? store_->ColorEnabled() : env;
  }
  std::string CommandNamespace() override { return environment::PluginNamespace.Get(); }
  std::string ConsoleEndpoint() override { return store_->ConsoleEndpoint(); }
  Account CurrentAccount() override { return store_->CurrentAccount(); }
  Region CurrentRegion() override { return store_->CurrentRegion(); }
  ResourceGroup CurrentResourceGroup() override { return store_->CurrentResourceGroup(); }
  int64_t HTTPTimeout() override { return store_->HTTPTimeout(); }
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }
  bool HasTargetedAccount() override { return store_->HasTargetedAccount(); }
  bool HasTargetedCF() override { return cf_->HasAPIEndpoint(); }
  bool HasTargetedDORV() override { return store_->HasTargetedDORV(); }
  bool HasTargetedPublicCF() override { return HasTargetedCF() && store_->CloudType() == "public"; }
  bool HasTargetedRegion() override { return store_->HasTargetedRegion(); }
  bool HasTargetedResourceGroup() override { return store_->HasTargetedResourceGroup(); }
  std::string IAMEndpoint() override { return store_->IAMEndpoint(); }
  std::string IAMRefreshToken() override { return store_->IAMRefreshToken(); }
  std::string IAMToken() override { return store_->IAMToken(); }
  std::string IMSAccountID() override { return store_->IMSAccountID(); }
  bool IsLoggedIn() override { return store_->IsLoggedIn(); }
  bool IsLoggedInWithServiceID() override { return store_->IsLoggedInWithServiceID(); }
  bool IsSSLDisabled() override { return store_->IsSSLDisabled(); }
  std::string Locale() override { return store_->Locale(); }
  pluginconfig::PluginConfig& PluginConfig() override { return config_; }
  std::string PluginDirectory() override { return dir_; }
  std::string Trace() override {
    // The store is asked even when the environment decides: the run asks for
    // the trace setting first, so an unreadable host file stops it before
    // any work is done.
    std::string stored = store_->Trace();
    std::string env = environment::Trace.Get();
    return env.empty() ? stored : env;
  }
  std::string UserEmail() override { return store_->UserEmail(); }
  bool VersionCheckEnabled() override { return !store_->CheckCLIVersionDisabled(); }

  base::Result<std::string> RefreshIAMToken() override {
    base::Result<RenewedTokens> renewed = RenewIAMToken({});
    if (!renewed.ok()) return renewed.error();
    return renewed.value().Token;
  }

  base::Result<RenewedTokens> RenewIAMToken(const std::function<bool(const std::string&)>& usable) override {
    std::string endpoint = platform::Getenv("IAM_ENDPOINT");
    if (endpoint.empty()) endpoint = store_->IAMEndpoint();
    if (endpoint.empty()) return base::NewError("IAM endpoint is not set");
    base::Err failure;
    bool decided = false, reused = false;
    auto stored = store_->UpdateIAMTokens(
        [&](const std::string& token,
            const std::string& refreshToken) -> std::optional<std::pair<std::string, std::string>> {
          decided = true;
          if (usable && usable(token)) {
            reused = true;
            return std::nullopt;
          }
          TokenRequest request{endpoint, endpoint + "/identity/token", refreshToken};
          request.ClientID = pluginsettings::IAMClientID(config_);
          request.ClientSecret = pluginsettings::IAMClientSecret(config_);
          request.CABundle = pluginsettings::CABundle(config_);
          request.Timeout = pluginsettings::ResourceTimeout();
          base::Result<IAMTokens> tokens = requestTokens_(request);
          if (!tokens.ok()) {
            failure = tokens.error();
            return std::nullopt;
          }
          return std::make_pair(fmt::format("{} {}", tokens.value().TokenType, tokens.value().AccessToken),
                                tokens.value().RefreshToken);
        });
    if (failure) return failure;
    // The store's error handler has been told why the file could not be read.
    if (!decided) return base::NewError("the host configuration file could not be read");
    return RenewedTokens{stored.first, stored.second, reused};
  }

 private:
  std::string dir_;
  std::shared_ptr<coreconfig::ReadWriter> store_;
  std::shared_ptr<cfconfig::ReadWriter> cf_;
  pluginconfig::pluginConfig config_;
  TokenRequester requestTokens_;
};

}  // namespace

TokenRequester DefaultTokenRequester() {
  return [](const TokenRequest& request) -> base::Result<IAMTokens> {
    iam::Config config = iam::DefaultConfig(request.IAMEndpoint);
    config.TokenEndpoint = request.TokenEndpoint;
    config.ClientID = request.ClientID;
    config.ClientSecret = request.ClientSecret;
    rest::SystemTransportOptions options;
    options.CABundle = request.CABundle;
    rest::RoundTripOptions limits;
    limits.Timeout = request.Timeout;
    limits.Deadline = request.Timeout;
    auto client = iam::NewClient(std::move(config),
                                 rest::Client(rest::NewSystemTransport(std::move(options)), {}, limits));
    base::Result<iam::Token> token = client->GetToken(iam::RefreshTokenRequest(request.RefreshToken));
    if (!token.ok()) return token.error();
    return IAMTokens{token.value().AccessToken, token.value().RefreshToken, token.value().TokenType};
  };
}

std::shared_ptr<PluginContext> NewPluginContext(std::string pluginDir,
                                                std::shared_ptr<coreconfig::ReadWriter> store,
                                                TokenRequester requestTokens) {
  if (!requestTokens) requestTokens = DefaultTokenRequester();
  return std::make_shared<pluginContext>(std::move(pluginDir), std::move(store), std::move(requestTokens));
}

std::shared_ptr<PluginContext> InitPluginContext(const std::string& pluginName) {
  std::string dir = confighelpers::PluginDir(pluginName);
  // Runs of this plug-in serialise their writes of the host file through a
  // lock file of their own; the host's file is never locked itself.
  std::string lockPath = dir.empty() ? std::string() : platform::JoinPath(dir, kHostLockName);
  auto store = coreconfig::NewCoreConfig(
      [](const base::Err& err) { throw base::Stop("configuration error: " + err.Message()); }, lockPath);
  return NewPluginContext(std::move(dir), std::move(store), DefaultTokenRequester());
}

}  // namespace plugin
