// The plug-in's window on the host: log-in state and preferences from the
// host configuration file and the environment, the plug-in's own settings
// and directory, and the IAM token refresh.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/env.h"
#include "sdk/configuration/vq_config_data.h"

namespace pluginconfig {
class PluginConfig;
}
namespace coreconfig {
class ReadWriter;
}

namespace plugin {

// The host's records, as the configuration store reads them.
using Account = coreconfig::Account;
using Region = coreconfig::Region;
using ResourceGroup = coreconfig::ResourceGroup;

// The tokens the host file holds after a renewal.
struct RenewedTokens {
  std::string Token;  // "Bearer <JWT>"
  std::string RefreshToken;
  bool Reused = false;  // another run had stored them; nothing was sent
};

class PluginContext {
 public:
  virtual ~PluginContext() = default;

  virtual std::string APIEndpoint() = 0;
  virtual std::string DORVEnvID() = 0;
  virtual std::string CLIName() = 0;
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  virtual std::string ColorEnabled() = 0;
  virtual std::string CommandNamespace() = 0;
  virtual std::string ConsoleEndpoint() = 0;
  virtual Account CurrentAccount() = 0;
  virtual Region CurrentRegion() = 0;
  virtual ResourceGroup CurrentResourceGroup() = 0;
  virtual int64_t HTTPTimeout() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual bool HasTargetedAccount() = 0;
  virtual bool HasTargetedCF() = 0;
  virtual bool HasTargetedDORV() = 0;
  virtual bool HasTargetedPublicCF() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual bool HasTargetedResourceGroup() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual std::string IAMRefreshToken() = 0;
  virtual std::string IAMToken() = 0;
  virtual std::string IMSAccountID() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual std::string Locale() = 0;
  virtual pluginconfig::PluginConfig& PluginConfig() = 0;
  virtual std::string PluginDirectory() = 0;
  // New tokens from the IAM token service for the stored refresh token,
  // stored in the host file; returns the access token text ("Bearer ...").
  virtual base::Result<std::string> RefreshIAMToken() = 0;
  // Like RefreshIAMToken, unless the host file, read again under the
  // writers' lock, holds an access token that usable accepts (another run
  // renewed it meanwhile): that one is returned then and nothing is sent.
  // The wait for that lock and the token request together take at most the
  // request time-out. A run that waited while another run's refresh of the
  // same refresh token failed reports that failure and sends nothing.
  virtual base::Result<RenewedTokens> RenewIAMToken(
      const std::function<bool(const std::string&)>& usable) = 0;
  virtual std::string Trace() = 0;
  virtual std::string UserEmail() = 0;
  virtual bool VersionCheckEnabled() = 0;
};

// Builds the context for the plug-in of that name over the host store of
// the current environment; a host configuration file that cannot be read or
// saved raises base::Stop("configuration error: " + cause). Nothing is read
// from disk until the first question is asked.
std::shared_ptr<PluginContext> InitPluginContext(const std::string& pluginName);

// What a token refresh asks the IAM token service: new tokens for the
// refresh token, with the refresh-token grant, at TokenEndpoint. The client
// credentials and the trust store come from the plug-in's settings.
struct TokenRequest {
  std::string IAMEndpoint;
  std::string TokenEndpoint;  // IAMEndpoint + "/identity/token"
  std::string RefreshToken;
  std::string ClientID = {};
  std::string ClientSecret = {};
  std::string CABundle = {};
  // The longest the exchange may take; zero means no limit.
  std::chrono::seconds Timeout{0};
  // When not zero, a shorter bound of the whole exchange: what is left of
  // the run's time-out after waiting for another run's refresh.
  std::chrono::milliseconds Deadline{0};
};

// The token service's answer.
struct IAMTokens {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
};

using TokenRequester = std::function<base::Result<IAMTokens>(const TokenRequest&)>;

// The token request InitPluginContext uses: the IAM token service client
// over libcurl.
TokenRequester DefaultTokenRequester();

// What a context reads besides its files: the environment and the clocks.
// Tests hand in their own; an empty member stands for the process's.
struct ContextEnv {
  platform::EnvLookup Lookup;
  // Bounds the token refresh by the run's time-out.
  std::function<std::chrono::steady_clock::time_point()> Now;
  // Dates the note of a failed refresh.
  std::function<std::chrono::system_clock::time_point()> WallClock;
  // The configuration home: a run whose user does not own it follows no
  // link there to a file of someone else (platform::CheckNoForeignLinks).
  // Empty: no check.
  std::string Home;
};

// The context over a given host store for the plug-in directory pluginDir
// (its settings file is config.json there); tokens are refreshed through
// requestTokens, or DefaultTokenRequester() when it is empty.
std::shared_ptr<PluginContext> NewPluginContext(std::string pluginDir,
                                                std::shared_ptr<coreconfig::ReadWriter> store,
                                                TokenRequester requestTokens, ContextEnv env = {});

}  // namespace plugin
