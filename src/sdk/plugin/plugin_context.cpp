#include "sdk/plugin/plugin_context.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/env.h"
#include "platform/files.h"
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

// Where a run notes that its token refresh failed, in the plug-in's own
// directory: runs that waited for it report the failure instead of asking
// the token service once more each.
constexpr const char* kRefreshFailureName = "token-refresh-failure.json";

// Names a refresh token without holding it: the note of a failed refresh
// must not be a second copy of the secret. (64-bit FNV-1a.)
std::string fingerprint(const std::string& secret) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : secret) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return fmt::format("{:016x}", h);
}

// Whether a token text can be stored in the host file and sent back in a
// header as it is.
bool storable(const std::string& text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

// A reply without both tokens and their type, or with one that a line break
// or another control character would corrupt in the host file, renews
// nothing: storing it would log the user out or break every later run.
base::Err checkTokens(const IAMTokens& tokens) {
  if (!storable(tokens.AccessToken) || !storable(tokens.RefreshToken) || !storable(tokens.TokenType) ||
      tokens.TokenType.find(' ') != std::string::npos) {
    return base::NewError("the token service's reply holds no usable token");
  }
  return {};
}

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
    using std::chrono::milliseconds;
    const std::chrono::seconds timeout = pluginsettings::ResourceTimeout();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // What was noted before this run began to wait: only a failure noted
    // since then is one this run waited for.
    const std::string noteBefore = failureNote();
    base::Err failure;
    bool reused = false;
    auto stored = store_->UpdateIAMTokens(
        [&](const std::string& token,
            const std::string& refreshToken) -> std::optional<std::pair<std::string, std::string>> {
          if (usable && usable(token)) {
            reused = true;
            return std::nullopt;
          }
          if (failedMeanwhile(noteBefore, refreshToken)) {
            failure = base::NewError("the token refresh of another run failed a moment ago");
            return std::nullopt;
          }
          TokenRequest request{endpoint, endpoint + "/identity/token", refreshToken};
          request.ClientID = pluginsettings::IAMClientID(config_);
          request.ClientSecret = pluginsettings::IAMClientSecret(config_);
          request.CABundle = pluginsettings::CABundle(config_);
          request.Timeout = timeout;
          if (timeout.count() > 0) {
            auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
              failure = timedOut(timeout);
              return std::nullopt;
            }
            request.Deadline = left;
          }
          base::Result<IAMTokens> tokens = requestTokens_(request);
          failure = tokens.ok() ? checkTokens(tokens.value()) : tokens.error();
          if (failure) {
            noteFailure(refreshToken);
            return std::nullopt;
          }
          return std::make_pair(fmt::format("{} {}", tokens.value().TokenType, tokens.value().AccessToken),
                                tokens.value().RefreshToken);
        },
        timeout);
    if (!stored.ok()) {
      if (stored.error().As<coreconfig::LockBusyError>()) return timedOut(timeout);
      return stored.error();
    }
    if (failure) return failure;
    return RenewedTokens{stored.value().first, stored.value().second, reused};
  }

 private:
  static base::Err timedOut(std::chrono::seconds timeout) {
    return base::NewError(
        fmt::format("another run's token refresh was not done within the time-out of {} s", timeout.count()));
  }

  std::string failureNotePath() const {
    return dir_.empty() ? dir_ : platform::JoinPath(dir_, kRefreshFailureName);
  }

  // The note of the last failed refresh, or empty.
  std::string failureNote() const {
    std::string path = failureNotePath();
    if (path.empty()) return {};
    constexpr size_t kMaxNote = 4096;
    base::Result<std::string> note = platform::ReadFile(path, kMaxNote);
    return note.ok() ? note.value() : std::string();
  }

  // Whether a refresh of this refresh token failed after `before` was read.
  bool failedMeanwhile(const std::string& before, const std::string& refreshToken) const {
    std::string now = failureNote();
    if (now.empty() || now == before) return false;
    nlohmann::json note = nlohmann::json::parse(now, nullptr, false);
    if (!note.is_object()) return false;
    auto it = note.find("refresh-token");
    return it != note.end() && it->is_string() && it->get<std::string>() == fingerprint(refreshToken);
  }

  // Notes the failure; each note differs from every earlier one by its
  // time. A note that cannot be written only costs the runs that wait a
  // try of their own.
  void noteFailure(const std::string& refreshToken) const {
    std::string path = failureNotePath();
    if (path.empty()) return;
    auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    nlohmann::json note = {{"refresh-token", fingerprint(refreshToken)}, {"failed-at-ns", at.count()}};
    if (platform::MakeDirs(dir_)) return;
    (void)platform::WriteFileAtomic(path, note.dump());
  }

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
    limits.Deadline = request.Deadline.count() > 0 ? request.Deadline : request.Timeout;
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
