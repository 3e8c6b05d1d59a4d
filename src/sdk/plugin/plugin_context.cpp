#include "sdk/plugin/plugin_context.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_text.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sdk/authentication/errors.h"
#include "sdk/authentication/iam/iam.h"
#include "sdk/configuration/compare_version.h"
#include "sdk/configuration/config_helpers.h"
#include "sdk/configuration/core_config.h"
#include "sdk/configuration/environment.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_settings.h"
#include "sdk/rest/client.h"
#include "sdk/rest/system_transport.h"

namespace plugin {

namespace {

// Hosts whose SDK predates this version kept the API endpoint only in the
// Cloud Foundry settings.
constexpr const char* kEndpointInHostStoreSince = "0.1.1";

// The lock files in the plug-in's directory that guard writes of the host
// configuration file and of the plug-in's settings.
constexpr const char* kHostLockName = "host-config.lock";
constexpr const char* kSettingsLockName = "config.json.lock";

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

// The tokens to store from a reply: its access token with its type, and its
// refresh token. A server that does not rotate refresh tokens sends none:
// the one spent stays valid and is kept. A reply without an access token
// and its type, or with a token that a line break or another control
// character would corrupt in the host file, renews nothing: storing it
// would log the user out or break every later run.
base::Result<std::pair<std::string, std::string>> tokensToStore(const IAMTokens& tokens,
                                                                const std::string& spent) {
  const bool keepsRefreshToken = tokens.RefreshToken.empty();
  if (!storable(tokens.AccessToken) || (!keepsRefreshToken && !storable(tokens.RefreshToken)) ||
      !storable(tokens.TokenType) || tokens.TokenType.find(' ') != std::string::npos) {
    return base::NewError("the token service's reply holds no usable token");
  }
  return std::make_pair(fmt::format("{} {}", tokens.TokenType, tokens.AccessToken),
                        keepsRefreshToken ? spent : tokens.RefreshToken);
}

// Whether the token service answered and turned the refresh down, so that
// a run that asked it the same would be turned down too. A time-out, a
// failed connection or a server in trouble (5xx) says nothing about the
// token: a run that waited for this one tries itself.
bool refusedByService(const base::Err& err) {
  auto clientError = [](int status) { return status >= 400 && status < 500; };
  if (const auto* reply = err.As<rest::ErrorResponse>()) return clientError(reply->StatusCode);
  if (const auto* server = err.As<authentication::ServerError>()) return clientError(server->StatusCode);
  return err.As<authentication::InvalidTokenError>() || err.As<authentication::RefreshTokenExpiryError>() ||
         err.As<authentication::ExternalAuthenticationError>() ||
         err.As<authentication::InvalidGrantTypeError>();
}

// The causes a note of a failed refresh gives.
constexpr const char* kRefused = "refused";
constexpr const char* kNoAnswer = "no-answer";

class pluginContext : public PluginContext {
 public:
  pluginContext(std::string dir, std::shared_ptr<coreconfig::ReadWriter> store, TokenRequester requestTokens,
                ContextEnv env)
      : dir_(std::move(dir)),
        store_(std::move(store)),
        cf_(store_->CFConfig()),
        config_(platform::JoinPath(dir_, "config.json"), nullptr,
                dir_.empty() ? std::string() : platform::JoinPath(dir_, kSettingsLockName),
                persistor::kTornReadWait, base::Waiter::System(), env.Home),
        requestTokens_(std::move(requestTokens)),
        env_(std::move(env)) {
    if (!env_.Lookup) env_.Lookup = platform::LookupEnv;
    if (!env_.Now) env_.Now = [] { return std::chrono::steady_clock::now(); };
    if (!env_.WallClock) env_.WallClock = [] { return std::chrono::system_clock::now(); };
  }

  std::string APIEndpoint() override {
    if (coreconfig::CompareVersion(store_->SDKVersion(), kEndpointInHostStoreSince) >= 0) {
      return store_->APIEndpoint();
    }
    return cf_->APIEndpoint();
  }
  std::string DORVEnvID() override { return store_->DORVEnvID(); }
  std::string CLIName() override { return environment::CLIName.Get(env_.Lookup); }
  std::string CloudName() override { return store_->CloudName(); }
  std::string CloudType() override { return store_->CloudType(); }
  std::string ColorEnabled() override {
    std::string env = environment::Color.Get(env_.Lookup);
    return env.empty() ? store_->ColorEnabled() : env;
  }
  std::string CommandNamespace() override { return environment::PluginNamespace.Get(env_.Lookup); }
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
    std::string env = environment::Trace.Get(env_.Lookup);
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
    std::string endpoint = env_.Lookup("IAM_ENDPOINT").value_or(std::string());
    if (endpoint.empty()) endpoint = store_->IAMEndpoint();
    if (endpoint.empty()) return base::NewError("IAM endpoint is not set");
    using std::chrono::milliseconds;
    const std::chrono::seconds timeout = pluginsettings::ResourceTimeout(env_.Lookup);
    const auto deadline = env_.Now() + timeout;
    // The account this run sends its requests for: tokens of another one
    // (the host logged in as someone else meanwhile) are never used or
    // stored for it.
    const std::string account = store_->CurrentAccount().GUID;
    // What was noted before this run began to wait: only a failure noted
    // since then is one this run waited for.
    const std::string noteBefore = failureNote();
    base::Err failure;
    bool reused = false;
    using Issued = coreconfig::ReadWriter::IssuedTokens;
    auto stored = store_->UpdateIAMTokens(
        [&](const coreconfig::ReadWriter::Session& session) -> std::optional<Issued> {
          if (session.AccountGUID != account) {
            failure = base::Make<coreconfig::SessionChangedError>();
            return std::nullopt;
          }
          if (usable && usable(session.Token)) {
            reused = true;
            return std::nullopt;
          }
          // A refresh token is spent by the request: it is made only when
          // the new pair can be stored.
          if (session.EnsureWritable && !session.EnsureWritable()) {
            failure = base::NewError("the host configuration file cannot be written");
            return std::nullopt;
          }
          if (refusedMeanwhile(noteBefore, session.RefreshToken)) {
            failure = base::NewError(
                "the token service refused another run's refresh of this refresh token a moment ago; "
                "it is not asked again");
            return std::nullopt;
          }
          TokenRequest request{endpoint, endpoint + "/identity/token", session.RefreshToken};
          request.ClientID = pluginsettings::IAMClientID(config_, env_.Lookup);
          request.ClientSecret = pluginsettings::IAMClientSecret(config_, env_.Lookup);
          request.CABundle = pluginsettings::CABundle(config_, env_.Lookup);
          request.Timeout = timeout;
          if (timeout.count() > 0) {
            auto left = std::chrono::duration_cast<milliseconds>(deadline - env_.Now());
            if (left.count() <= 0) {
              failure = timedOut(timeout);
              return std::nullopt;
            }
            request.Deadline = left;
          }
          base::Result<IAMTokens> tokens = requestTokens_(request);
          if (!tokens.ok()) {
            failure = tokens.error();
            noteFailure(session.RefreshToken, refusedByService(failure) ? kRefused : kNoAnswer);
            return std::nullopt;
          }
          auto toStore = tokensToStore(tokens.value(), session.RefreshToken);
          if (!toStore.ok()) {
            failure = toStore.error();
            noteFailure(session.RefreshToken, kRefused);
            return std::nullopt;
          }
          // The refresh token is spent: the new pair is saved even if the
          // host takes a while to finish writing its file, until the run's
          // time-out (a second at least, and never endless).
          constexpr auto kLeastSaveWait = std::chrono::seconds(1);
          constexpr auto kSaveWaitWithoutTimeout = std::chrono::seconds(30);
          const auto now = env_.Now();
          const auto saveWait = timeout.count() > 0 ? std::max<std::chrono::steady_clock::duration>(
                                                          deadline - now, kLeastSaveWait)
                                                    : kSaveWaitWithoutTimeout;
          // The store waits by the steady clock itself.
          return Issued{toStore.value().first, toStore.value().second,
                        std::chrono::steady_clock::now() + saveWait};
        },
        // Without a time-out the token request may wait as long as it
        // takes; the turn at the lock never waits longer than the store's
        // bound.
        timeout);
    if (!stored.ok()) {
      if (stored.error().As<coreconfig::LockBusyError>()) return timedOut(timeout);
      if (stored.error().As<coreconfig::SessionChangedError>())
        return hostSession(account, usable, stored.error());
      return stored.error();
    }
    if (failure.As<coreconfig::SessionChangedError>()) return hostSession(account, usable, failure);
    if (failure) return failure;
    return RenewedTokens{stored.value().first, stored.value().second, reused};
  }

 private:
  // The host replaced the session while this run renewed it: the host's
  // session wins. Its token is used when it is for this run's account and
  // usable; otherwise the run fails (and asks the user to log in).
  base::Result<RenewedTokens> hostSession(const std::string& account,
                                          const std::function<bool(const std::string&)>& usable,
                                          const base::Err& changed) {
    std::string token = store_->IAMToken();
    if (usable && store_->CurrentAccount().GUID == account && usable(token)) {
      return RenewedTokens{token, store_->IAMRefreshToken(), true};
    }
    return changed;
  }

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
    if (path.empty() || platform::CheckNoForeignLinks(env_.Home, path)) return {};
    constexpr size_t kMaxNote = 4096;
    base::Result<std::string> note =
        platform::ReadFile(path, kMaxNote, platform::FinalLink::kNotFollowed, env_.Home);
    return note.ok() ? note.value() : std::string();
  }

  // Whether the token service refused this refresh token after `before`
  // was read. A note of a refresh that got no answer (a time-out, a network
  // failure) is no reason to give up: this run tries itself.
  bool refusedMeanwhile(const std::string& before, const std::string& refreshToken) const {
    std::string now = failureNote();
    if (now.empty() || now == before) return false;
    // Another run wrote it: read through the one scanner of outside JSON.
    std::optional<nlohmann::json> note = jsontext::Parse(now);
    if (!note || !note->is_object()) return false;
    std::string token;
    std::string cause;
    jsonread::Fields fields(*note, "the refresh failure note");
    return fields.Text("refresh-token", token) && token == fingerprint(refreshToken) &&
           fields.Text("cause", cause) && cause == kRefused;
  }

  // Notes the failure and its cause; each note differs from every earlier
  // one by its time. A note that cannot be written only costs the runs that
  // wait a try of their own. A link planted in its place is replaced, never
  // written through.
  void noteFailure(const std::string& refreshToken, const char* cause) const {
    std::string path = failureNotePath();
    if (path.empty()) return;
    auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(env_.WallClock().time_since_epoch());
    nlohmann::ordered_json note = nlohmann::ordered_json::object();
    note["refresh-token"] = fingerprint(refreshToken);
    note["failed-at-ns"] = at.count();
    note["cause"] = cause;
    if (platform::CheckNoForeignLinks(env_.Home, path) || platform::MakeDirs(dir_, env_.Home)) return;
    (void)platform::WriteFileAtomic(path, jsontext::Marshal(note), platform::WriteMode::kReplace, {},
                                    platform::FinalLink::kNotFollowed, nullptr, env_.Home);
  }

  std::string dir_;
  std::shared_ptr<coreconfig::ReadWriter> store_;
  std::shared_ptr<cfconfig::ReadWriter> cf_;
  pluginconfig::pluginConfig config_;
  TokenRequester requestTokens_;
  ContextEnv env_;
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
                                                TokenRequester requestTokens, ContextEnv env) {
  if (!requestTokens) requestTokens = DefaultTokenRequester();
  return std::make_shared<pluginContext>(std::move(pluginDir), std::move(store), std::move(requestTokens),
                                         std::move(env));
}

std::shared_ptr<PluginContext> InitPluginContext(const std::string& pluginName) {
  std::string dir = confighelpers::PluginDir(pluginName);
  // Runs of this plug-in serialise their writes of the host file through a
  // lock file of their own; the host's file is never locked itself.
  std::string lockPath = dir.empty() ? std::string() : platform::JoinPath(dir, kHostLockName);
  std::string home = confighelpers::ConfigDir();
  auto store = coreconfig::NewCoreConfig(
      [](const base::Err& err) { throw base::Stop("configuration error: " + err.Message()); }, lockPath,
      home);
  ContextEnv env;
  env.Home = std::move(home);
  return NewPluginContext(std::move(dir), std::move(store), DefaultTokenRequester(), std::move(env));
}

}  // namespace plugin
