/*
 * Implements ReadWriter over two stores: a RecordStore of VQConfigData for the host file, and the
 * Cloud Foundry settings store. Getters copy one field out of the record through get. There are
 * two kinds of writer. Token writers go through WriteKeys and change both the typed record and the
 * raw JSON keys. All other writers go through write, which saves the whole record stamped with
 * kSDKVersion. UpdateIAMTokens hands the stored session to the caller's decision while the store
 * holds its lock, and the new tokens are applied only to a file that still holds that session.
 */
#include "sdk/configuration/core_config.h"

#include "base/strings.h"
#include "sdk/configuration/config_helpers.h"
#include "sdk/configuration/iam_token_info.h"
#include "sdk/configuration/record_store.h"

namespace coreconfig {

namespace {

// The host store joined with the Cloud Foundry store, which answers the few
// questions the host store falls back on.
class repository : public ReadWriter {
 public:
  // Both stores get the same handler, and both get policy.home, so both files are checked against
  // the same configuration home.
  repository(const std::string& path, const std::string& cfPath, ErrorHandler handler,
             const sharedfile::Policy& policy)
      : store_(path, handler, ToJSON, FromJSON, policy),
        cf_(cfconfig::NewCFConfig(cfPath, handler, policy.home)) {}

  // Each getter copies its field inside its own store_.Read call, so a value built from two
  // getters comes from two separate reads.
  std::string APIEndpoint() override { return get(&VQConfigData::APIEndpoint); }
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }
  std::string ConsoleEndpoint() override { return get(&VQConfigData::ConsoleEndpoint); }
  std::string CloudName() override { return get(&VQConfigData::CloudName); }
  std::string CloudType() override { return get(&VQConfigData::CloudType); }
  Region CurrentRegion() override {
    // ID and name are copied in one Read, so the pair always comes from the same record.
    return store_.Read([](const VQConfigData& d) { return coreconfig::Region{d.RegionID, d.Region}; });
  }
  // Only the region name decides this; a stored ID with an empty name counts as no region.
  bool HasTargetedRegion() override { return !CurrentRegion().Name.empty(); }
  std::string IAMEndpoint() override { return get(&VQConfigData::IAMEndpoint); }
  std::string IAMToken() override { return get(&VQConfigData::IAMToken); }
  std::string IAMRefreshToken() override { return get(&VQConfigData::IAMRefreshToken); }
  // The claims are decoded afresh from the stored access token on every call; an unreadable or
  // absent token gives an empty IAMID.
  std::string IAMID() override { return claims().IAMID; }
  std::string UserEmail() override {
    std::string email = claims().Email;
    // Falls back on the Cloud Foundry store's email when the token carries none, for example when
    // no token is stored at all.
    return email.empty() ? cf_->UserEmail() : email;
  }
  std::string UserDisplayText() override {
    IAMTokenInfo info = claims();
    // Unlike UserEmail, this has no Cloud Foundry fallback: it gives the email, else the subject,
    // else empty.
    return info.Email.empty() ? info.Subject : info.Email;
  }
  std::string IMSAccountID() override { return claims().Accounts.IMS; }
  // Only emptiness is tested, not the token's expiry or readability; a session in either store
  // counts.
  bool IsLoggedIn() override { return !IAMToken().empty() || cf_->IsLoggedIn(); }
  // This needs the exact, case-sensitive subject type "ServiceId". When only the Cloud Foundry
  // store is logged in, the claims are empty and this is false.
  bool IsLoggedInWithServiceID() override { return IsLoggedIn() && claims().SubjectType == "ServiceId"; }
  Account CurrentAccount() override { return get(&VQConfigData::Account); }
  bool HasTargetedAccount() override { return !CurrentAccount().GUID.empty(); }
  ResourceGroup CurrentResourceGroup() override { return get(&VQConfigData::ResourceGroup); }
  bool HasTargetedResourceGroup() override {
    ResourceGroup rg = CurrentResourceGroup();
    // Both GUID and name must be non-empty; a group with only a GUID counts as untargeted.
    return !rg.GUID.empty() && !rg.Name.empty();
  }
  std::string LoginAt() override { return get(&VQConfigData::LoginAt); }
  bool HasTargetedDORV() override { return get(&VQConfigData::DORVTargeted); }
  std::string DORVEnvID() override { return get(&VQConfigData::DORVEnvID); }
  std::vector<coreconfig::PluginRepo> PluginRepos() override { return get(&VQConfigData::PluginRepos); }
  std::optional<coreconfig::PluginRepo> PluginRepo(const std::string& name) override {
    // Case is ignored and the first match wins, so with repositories "Main" and "main" both
    // stored, PluginRepo("MAIN") returns "Main".
    for (const auto& repo : PluginRepos()) {
      if (strs::ToLower(repo.Name) == strs::ToLower(name)) return repo;
    }
    return std::nullopt;
  }
  bool IsSSLDisabled() override { return get(&VQConfigData::SSLDisabled); }
  std::string Locale() override { return get(&VQConfigData::Locale); }
  std::string Trace() override { return get(&VQConfigData::Trace); }
  std::string ColorEnabled() override { return get(&VQConfigData::ColorEnabled); }
  int64_t HTTPTimeout() override { return get(&VQConfigData::HTTPTimeout); }
  std::string CLIInfoEndpoint() override { return get(&VQConfigData::CLIInfoEndpoint); }
  bool CheckCLIVersionDisabled() override { return get(&VQConfigData::CheckCLIVersionDisabled); }
  bool UsageStatsDisabled() override { return get(&VQConfigData::UsageStatsDisabled); }
  std::string SDKVersion() override { return get(&VQConfigData::SDKVersion); }
  int64_t UpdateCheckInterval() override { return get(&VQConfigData::UpdateCheckInterval); }
  int64_t UpdateRetryCheckInterval() override { return get(&VQConfigData::UpdateRetryCheckInterval); }
  int64_t UpdateNotificationInterval() override { return get(&VQConfigData::UpdateNotificationInterval); }
  // The same shared instance is returned on every call; writes made through it reach the other
  // file.
  std::shared_ptr<cfconfig::ReadWriter> CFConfig() override { return cf_; }

  // Token setters go through setKey, which changes only this key and does not stamp SDKVersion.
  void SetIAMToken(const std::string& token) override { setKey("IAMToken", &VQConfigData::IAMToken, token); }
  void SetIAMRefreshToken(const std::string& token) override {
    setKey("IAMRefreshToken", &VQConfigData::IAMRefreshToken, token);
  }
  base::Result<std::pair<std::string, std::string>> UpdateIAMTokens(
      const TokenDecision& decide, std::chrono::milliseconds lockWait) override {
    using Store = recordstore::RecordStore<VQConfigData>;
    // Filled inside the callback: with the stored tokens when decide returns nothing, else with
    // the new ones.
    std::pair<std::string, std::string> result;
    // Tells a read failure, where the store never ran the callback, apart from a decision to keep
    // the stored tokens.
    bool asked = false;
    Store::Outcome outcome = store_.UpdateKeys(
        [&](const VQConfigData& d) -> std::optional<Store::Change> {
          asked = true;
          // This is a snapshot of the record as read under the lock. EnsureWritable lets decide
          // find out whether a save is possible before it spends the refresh token.
          Session session{d.IAMToken, d.IAMRefreshToken, d.Account.GUID,
                          [this] { return store_.EnsureWritable(); }};
          std::optional<IssuedTokens> fresh = decide(session);
          if (!fresh) {
            result = {d.IAMToken, d.IAMRefreshToken};
            // No Change means nothing is written; the stored tokens are the result.
            return std::nullopt;
          }
          result = {fresh->Token, fresh->RefreshToken};
          // The tokens belong to the session whose refresh token was spent
          // for them, and go only into a file that still holds it.
          auto apply = [refreshToken = session.RefreshToken, accountGUID = session.AccountGUID,
                        tokens = *fresh](VQConfigData& record, nlohmann::json& raw) {
            if (record.IAMRefreshToken != refreshToken || record.Account.GUID != accountGUID) {
              return false;
            }
            record.IAMToken = tokens.Token;
            record.IAMRefreshToken = tokens.RefreshToken;
            // The raw JSON is changed too, so every other key of the file stays as it was.
            raw["IAMToken"] = tokens.Token;
            raw["IAMRefreshToken"] = tokens.RefreshToken;
            return true;
          };
          // SaveBy goes with the change and bounds how long the save keeps retrying a file that
          // the host is rewriting.
          return Store::Change{apply, fresh->SaveBy};
        },
        lockWait);
    // These outcomes are tested before asked, because a busy lock also leaves asked false and must
    // not turn into the generic read error.
    if (outcome == Store::Outcome::kBusy) return base::Make<LockBusyError>();
    if (outcome == Store::Outcome::kSuperseded) return base::Make<SessionChangedError>();
    // The handler has been told why the file could not be read.
    if (!asked) return base::NewError("the host configuration file could not be read");
    return result;
  }

  void SetIAMTokens(const std::string& token, const std::string& refreshToken) override {
    // Both keys change in one WriteKeys call, so no save can hold one new token beside one old
    // one.
    store_.WriteKeys([&](VQConfigData& d, nlohmann::json& raw) {
      d.IAMToken = token;
      d.IAMRefreshToken = refreshToken;
      raw["IAMToken"] = token;
      raw["IAMRefreshToken"] = refreshToken;
    });
  }

  // Setters like this go through set and then write, so each one saves the whole record with
  // SDKVersion restamped.
  void SetAPIEndpoint(const std::string& v) override { set(&VQConfigData::APIEndpoint, v); }
  void SetConsoleEndpoint(const std::string& v) override { set(&VQConfigData::ConsoleEndpoint, v); }
  void SetRegion(const Region& region) override {
    // Both region fields are set in one write, so the ID and name are never saved apart.
    write([&](VQConfigData& d) {
      d.RegionID = region.ID;
      d.Region = region.Name;
    });
  }
  void SetIAMEndpoint(const std::string& v) override { set(&VQConfigData::IAMEndpoint, v); }
  void SetAccount(const Account& v) override { set(&VQConfigData::Account, v); }
  void SetResourceGroup(const ResourceGroup& v) override { set(&VQConfigData::ResourceGroup, v); }
  void SetLoginAt(const std::string& v) override { set(&VQConfigData::LoginAt, v); }
  void SetPluginRepo(const coreconfig::PluginRepo& repo) override {
    // Repositories are appended without a duplicate check. If a name is added twice, PluginRepo
    // finds the first copy, and UnsetPluginRepo removes one copy per call.
    write([&](VQConfigData& d) { d.PluginRepos.push_back(repo); });
  }
  void UnsetPluginRepo(const std::string& name) override {
    write([&](VQConfigData& d) {
      // The loop returns right after erase: the iterator is no longer valid, and only the first
      // case-insensitive match is removed.
      for (auto it = d.PluginRepos.begin(); it != d.PluginRepos.end(); ++it) {
        if (strs::ToLower(it->Name) == strs::ToLower(name)) {
          d.PluginRepos.erase(it);
          return;
        }
      }
    });
  }
  void SetSSLDisabled(bool v) override {
    set(&VQConfigData::SSLDisabled, v);
    // The host file is written first, then the Cloud Foundry store, as a separate save.
    cf_->SetSSLDisabled(v);
  }
  void SetHTTPTimeout(int64_t v) override { set(&VQConfigData::HTTPTimeout, v); }
  void SetCheckCLIVersionDisabled(bool v) override { set(&VQConfigData::CheckCLIVersionDisabled, v); }
  void SetUpdateCheckInterval(int64_t v) override { set(&VQConfigData::UpdateCheckInterval, v); }
  void SetUpdateRetryCheckInterval(int64_t v) override { set(&VQConfigData::UpdateRetryCheckInterval, v); }
  void SetUpdateNotificationInterval(int64_t v) override {
    set(&VQConfigData::UpdateNotificationInterval, v);
  }
  void SetCLIInfoEndpoint(const std::string& v) override { set(&VQConfigData::CLIInfoEndpoint, v); }
  void SetUsageStatsDisabled(bool v) override { set(&VQConfigData::UsageStatsDisabled, v); }
  void SetColorEnabled(const std::string& v) override {
    set(&VQConfigData::ColorEnabled, v);
    cf_->SetColorEnabled(v);
  }
  void SetLocale(const std::string& v) override {
    set(&VQConfigData::Locale, v);
    cf_->SetLocale(v);
  }
  void SetTrace(const std::string& v) override {
    set(&VQConfigData::Trace, v);
    cf_->SetTrace(v);
  }
  void SetDORVTargeted(bool v) override { set(&VQConfigData::DORVTargeted, v); }
  void SetDORVEnvID(const std::string& v) override { set(&VQConfigData::DORVEnvID, v); }
  void SetCloudType(const std::string& v) override { set(&VQConfigData::CloudType, v); }
  void SetCloudName(const std::string& v) override { set(&VQConfigData::CloudName, v); }
  // Only the host file is cleared. If the Cloud Foundry store still has a session, IsLoggedIn
  // stays true.
  void ClearSession() override {
    write([](VQConfigData& d) {
      d.IAMToken.clear();
      d.IAMRefreshToken.clear();
      d.Account = {};
      d.ResourceGroup = {};
      d.LoginAt.clear();
    });
  }
  // The tokens and account are kept; the Cloud Foundry store's API settings are cleared after the
  // host write.
  void UnsetAPI() override {
    write([](VQConfigData& d) {
      d.APIEndpoint.clear();
      d.ConsoleEndpoint.clear();
      d.Region.clear();
      d.RegionID.clear();
      d.IAMEndpoint.clear();
      d.CloudName.clear();
      d.CloudType.clear();
      d.DORVTargeted = false;
      d.DORVEnvID.clear();
    });
    cf_->UnsetAPI();
  }

 private:
  template <class T>
  T get(T VQConfigData::*field) {
    return store_.Read([&](const VQConfigData& d) { return d.*field; });
  }

  // Nothing is cached; each caller that needs claims decodes the token again.
  IAMTokenInfo claims() { return NewIAMTokenInfo(IAMToken()); }

  // key must be the field's JSON name, because the raw JSON is written by that name; keys the
  // record type does not know are kept.
  void setKey(const char* key, std::string VQConfigData::*field, const std::string& value) {
    store_.WriteKeys([&](VQConfigData& d, nlohmann::json& raw) {
      d.*field = value;
      raw[key] = value;
    });
  }

  void write(const std::function<void(VQConfigData&)>& change) {
    store_.WriteRecord([&](VQConfigData& d) {
      change(d);
      // The stamp is applied after change runs, so a change that sets SDKVersion itself is
      // overwritten.
      d.SDKVersion = kSDKVersion;
    });
  }

  template <class T>
  void set(T VQConfigData::*field, const T& value) {
    write([&](VQConfigData& d) { d.*field = value; });
  }

  recordstore::RecordStore<VQConfigData> store_;
  std::shared_ptr<cfconfig::ReadWriter> cf_;
};

}  // namespace

// Builds the lock and read policy, and stores nothing else. No file is touched until the first
// read or write.
std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& configPath,
                                                  const std::string& cfConfigPath, ErrorHandler handler,
                                                  const std::string& lockPath,
                                                  std::chrono::milliseconds tornReadWait,
                                                  const base::Waiter& waiter, const std::string& home) {
  sharedfile::Policy policy;
  policy.lockPath = lockPath;
  // The caller bounds each wait (the run's time-out); a save without tokens
  // to store waits the longest.
  policy.lockWait = sharedfile::kLongestLockWait;
  policy.onLockTimeout = sharedfile::Policy::OnLockTimeout::kGiveUp;
  policy.unreadable = sharedfile::Policy::Unreadable::kRefuse;
  // As the host writes it, where no rename can replace it.
  policy.inPlaceWhenNoRename = true;
  policy.tornReadWait = tornReadWait;
  policy.home = home;
  policy.waiter = waiter;
  return std::make_shared<repository>(configPath, cfConfigPath, std::move(handler), std::move(policy));
}

std::shared_ptr<ReadWriter> NewCoreConfig(ErrorHandler handler, const std::string& lockPath,
                                          const std::string& home) {
  // The paths are resolved from the environment at this call; a later change of HOME or of the
  // configuration variables does not move a store that already exists.
  return NewCoreConfigFromPath(confighelpers::ConfigFilePath(), confighelpers::CFConfigFilePath(),
                               std::move(handler), lockPath, persistor::kTornReadWait, base::Waiter::System(),
                               home);
}

}  // namespace coreconfig
