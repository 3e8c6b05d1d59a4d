// The host configuration store: the host's configuration file (log-in state
// and preferences) shared between the host and its plug-ins. Loads the file
// on first use and saves changes without dropping keys it does not know.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "sdk/configuration/cf_config.h"
#include "sdk/configuration/persistor.h"
#include "sdk/configuration/vq_config_data.h"

namespace coreconfig {

// Another run of this program held the writers' lock for longer than the
// caller would wait.
class LockBusyError : public base::Error {
 public:
  std::string Message() const override {
    return "another run of this plug-in kept the host configuration file locked";
  }
};

// The host replaced the log-in session (logged out, or in as someone else)
// while new tokens for the old one were on their way: they were not stored.
class SessionChangedError : public base::Error {
 public:
  std::string Message() const override { return "the host's log-in changed while the token was renewed"; }
};

// Receives every failure to read or save the file. The plug-in's handler
// raises a stop; one that returns leaves the store with what it could read.
using ErrorHandler = std::function<void(const base::Err&)>;

class ReadWriter {
 public:
  virtual ~ReadWriter() = default;

  virtual std::string APIEndpoint() = 0;
  virtual bool HasAPIEndpoint() = 0;
  virtual std::string ConsoleEndpoint() = 0;
  virtual std::string CloudName() = 0;
  virtual std::string CloudType() = 0;
  virtual coreconfig::Region CurrentRegion() = 0;
  virtual bool HasTargetedRegion() = 0;
  virtual std::string IAMEndpoint() = 0;
  virtual std::string IAMToken() = 0;
  virtual std::string IAMRefreshToken() = 0;
  virtual std::string IAMID() = 0;
  virtual std::string UserEmail() = 0;
  virtual std::string UserDisplayText() = 0;
  virtual std::string IMSAccountID() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool IsLoggedInWithServiceID() = 0;
  virtual coreconfig::Account CurrentAccount() = 0;
  virtual bool HasTargetedAccount() = 0;
  virtual coreconfig::ResourceGroup CurrentResourceGroup() = 0;
  virtual bool HasTargetedResourceGroup() = 0;
  virtual std::string LoginAt() = 0;
  virtual bool HasTargetedDORV() = 0;
  virtual std::string DORVEnvID() = 0;
  virtual std::vector<coreconfig::PluginRepo> PluginRepos() = 0;
  // The first repository whose name matches, ignoring letter case.
  virtual std::optional<coreconfig::PluginRepo> PluginRepo(const std::string& name) = 0;
  virtual bool IsSSLDisabled() = 0;
  virtual std::string Locale() = 0;
  virtual std::string Trace() = 0;
  virtual std::string ColorEnabled() = 0;
  virtual int64_t HTTPTimeout() = 0;
  virtual std::string CLIInfoEndpoint() = 0;
  virtual bool CheckCLIVersionDisabled() = 0;
  virtual bool UsageStatsDisabled() = 0;
  virtual std::string SDKVersion() = 0;
  virtual int64_t UpdateCheckInterval() = 0;  // nanoseconds
  virtual int64_t UpdateRetryCheckInterval() = 0;
  virtual int64_t UpdateNotificationInterval() = 0;
  // The Cloud Foundry settings store beside this one.
  virtual std::shared_ptr<cfconfig::ReadWriter> CFConfig() = 0;

  // The token writers change their keys and keep every other key of the
  // file as it is. SetIAMTokens changes both in one write, so that the file
  // never holds an access token with the refresh token of another.
  virtual void SetIAMToken(const std::string& token) = 0;
  virtual void SetIAMRefreshToken(const std::string& token) = 0;
  virtual void SetIAMTokens(const std::string& token, const std::string& refreshToken) = 0;
  // Reads the file again under the writers' lock and hands its log-in
  // session to decide; new tokens it returns are written before the lock is
  // let go, so that runs of this program renew a token one at a time and
  // each sees what the one before it stored. The tokens go into the file as
  // it is when they are saved: what the host wrote while decide ran (a token
  // request) stays, and when the host replaced the session meanwhile (a
  // log-out, a log-in) the tokens are not written at all: the result is a
  // SessionChangedError, and the readers answer from the host's new file.
  // lockWait bounds the wait for the lock; zero or less waits the longest a
  // lock is ever waited for (sharedfile::kLongestLockWait), never for ever.
  // decide may read this store, but not change it. Returns the tokens the
  // file holds afterwards; an error when decide was never asked: the lock
  // was not had in time (a LockBusyError), or the file could not be read
  // (the handler was told).
  struct Session {
    std::string Token;
    std::string RefreshToken;
    std::string AccountGUID;
    // Whether new tokens could be stored, asked before they are requested:
    // false when the file can be written neither by a rename nor in place
    // (the handler has been told why).
    std::function<bool()> EnsureWritable;
  };
  struct IssuedTokens {
    std::string Token;
    std::string RefreshToken;
    // The save of tokens that cannot be had again reads a file that the
    // host is rewriting until this moment before it gives up.
    std::chrono::steady_clock::time_point SaveBy;
  };
  using TokenDecision = std::function<std::optional<IssuedTokens>(const Session& stored)>;
  virtual base::Result<std::pair<std::string, std::string>> UpdateIAMTokens(
      const TokenDecision& decide, std::chrono::milliseconds lockWait = {}) = 0;

  // The other writers save the whole record, stamped with this SDK's version.
  virtual void SetAPIEndpoint(const std::string& endpoint) = 0;
  virtual void SetConsoleEndpoint(const std::string& endpoint) = 0;
  virtual void SetRegion(const coreconfig::Region& region) = 0;
  virtual void SetIAMEndpoint(const std::string& endpoint) = 0;
  virtual void SetAccount(const coreconfig::Account& account) = 0;
  virtual void SetResourceGroup(const coreconfig::ResourceGroup& group) = 0;
  virtual void SetLoginAt(const std::string& rfc3339) = 0;
  virtual void SetPluginRepo(const coreconfig::PluginRepo& repo) = 0;  // appends
  virtual void UnsetPluginRepo(const std::string& name) = 0;
  virtual void SetSSLDisabled(bool disabled) = 0;
  virtual void SetHTTPTimeout(int64_t timeout) = 0;
  virtual void SetCheckCLIVersionDisabled(bool disabled) = 0;
  virtual void SetUpdateCheckInterval(int64_t nanoseconds) = 0;
  virtual void SetUpdateRetryCheckInterval(int64_t nanoseconds) = 0;
  virtual void SetUpdateNotificationInterval(int64_t nanoseconds) = 0;
  virtual void SetCLIInfoEndpoint(const std::string& endpoint) = 0;
  virtual void SetUsageStatsDisabled(bool disabled) = 0;
  virtual void SetColorEnabled(const std::string& enabled) = 0;
  virtual void SetLocale(const std::string& locale) = 0;
  virtual void SetTrace(const std::string& trace) = 0;
  virtual void SetDORVTargeted(bool targeted) = 0;
  virtual void SetDORVEnvID(const std::string& id) = 0;
  virtual void SetCloudType(const std::string& type) = 0;
  virtual void SetCloudName(const std::string& name) = 0;
  // Logs out: both tokens, the account, the resource group and the log-in time.
  virtual void ClearSession() = 0;
  // Forgets the target: endpoints, region, IAM endpoint, cloud, DORV fields,
  // and the Cloud Foundry store's API settings.
  virtual void UnsetAPI() = 0;
};

// The store over the files that the directory rules name (the current
// environment decides). Nothing is read yet. Writes take the advisory lock
// on lockPath (none when empty) against other runs of this program.
// home is the configuration home (platform::CheckNoForeignLinks); empty: no
// check.
std::shared_ptr<ReadWriter> NewCoreConfig(ErrorHandler handler, const std::string& lockPath = {},
                                          const std::string& home = {});
// The same over given files. tornReadWait is how long a read that finds the
// host file empty or cut short (the host rewriting it in place) tries again
// while the file changed a moment ago; the waiter's clocks and pause pace
// every wait. The host file is rewritten in place when no new file can be
// renamed over it (as the host itself writes it).
std::shared_ptr<ReadWriter> NewCoreConfigFromPath(
    const std::string& configPath, const std::string& cfConfigPath, ErrorHandler handler,
    const std::string& lockPath = {}, std::chrono::milliseconds tornReadWait = persistor::kTornReadWait,
    const base::Waiter& waiter = base::Waiter::System(), const std::string& home = {});

}  // namespace coreconfig
