#include "sdk/configuration/vq_config_data.h"

#include <fmt/format.h>

namespace coreconfig {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The zero time as the host writes it.
constexpr const char* kZeroTime = "0001-01-01T00:00:00Z";

// Collects the names of members that had the wrong type; decoding goes on.
class decoder {
 public:
  void Field(const json& obj, const char* key, std::string& out) {
    take(obj, key, [&](const json& v) { return v.is_string() ? (out = v.get<std::string>(), true) : false; });
  }
  void Field(const json& obj, const char* key, bool& out) {
    take(obj, key, [&](const json& v) { return v.is_boolean() ? (out = v.get<bool>(), true) : false; });
  }
  void Field(const json& obj, const char* key, int64_t& out) {
    take(obj, key, [&](const json& v) {
      if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
        out = static_cast<int64_t>(v.get<uint64_t>());
        return true;
      }
      // -0 is read as a floating-point zero, to keep its sign elsewhere.
      if (v.is_number_float() && v.get<double>() == 0) {
        out = 0;
        return true;
      }
      return v.is_number_integer() ? (out = v.get<int64_t>(), true) : false;
    });
  }
  void Field(const json& obj, const char* key, Account& out) {
    take(obj, key, [&](const json& v) {
      if (!v.is_object()) return false;
      Field(v, "GUID", out.GUID);
      Field(v, "Name", out.Name);
      Field(v, "Owner", out.Owner);
      return true;
    });
  }
  void Field(const json& obj, const char* key, ResourceGroup& out) {
    take(obj, key, [&](const json& v) {
      if (!v.is_object()) return false;
      Field(v, "GUID", out.GUID);
      Field(v, "Name", out.Name);
      Field(v, "State", out.State);
      Field(v, "Default", out.Default);
      Field(v, "QuotaID", out.QuotaID);
      return true;
    });
  }
  void Field(const json& obj, const char* key, std::vector<PluginRepo>& out) {
    take(obj, key, [&](const json& v) {
      if (!v.is_array()) return false;
      std::vector<PluginRepo> repos;
      for (const json& item : v) {
        PluginRepo repo;
        if (!item.is_null() && !item.is_object()) {
          bad_.push_back(std::string(key) + "[]");
          continue;
        }
        if (item.is_object()) {
          Field(item, "Name", repo.Name);
          Field(item, "URL", repo.URL);
        }
        repos.push_back(std::move(repo));
      }
      out = std::move(repos);
      return true;
    });
  }

  base::Err Error() const {
    if (bad_.empty()) return {};
    std::string names;
    for (const auto& n : bad_) names += (names.empty() ? "" : ", ") + n;
    return base::NewError(fmt::format("values of the wrong type: {}", names));
  }

 private:
  template <class F>
  void take(const json& obj, const char* key, F&& assign) {
    auto it = obj.find(key);
    // null leaves the field as it is, like an absent member.
    if (it == obj.end() || it->is_null()) return;
    if (!assign(*it)) bad_.emplace_back(key);
  }

  std::vector<std::string> bad_;
};

}  // namespace

ordered_json ToJSON(const VQConfigData& d) {
  ordered_json j = ordered_json::object();
  j["APIEndpoint"] = d.APIEndpoint;
  j["ConsoleEndpoint"] = d.ConsoleEndpoint;
  j["CloudType"] = d.CloudType;
  j["CloudName"] = d.CloudName;
  j["Region"] = d.Region;
  j["RegionID"] = d.RegionID;
  j["IAMEndpoint"] = d.IAMEndpoint;
  j["IAMToken"] = d.IAMToken;
  j["IAMRefreshToken"] = d.IAMRefreshToken;
  j["Account"] = {{"GUID", d.Account.GUID}, {"Name", d.Account.Name}, {"Owner", d.Account.Owner}};
  ordered_json rg = ordered_json::object();
  rg["GUID"] = d.ResourceGroup.GUID;
  rg["Name"] = d.ResourceGroup.Name;
  rg["State"] = d.ResourceGroup.State;
  rg["Default"] = d.ResourceGroup.Default;
  rg["QuotaID"] = d.ResourceGroup.QuotaID;
  j["ResourceGroup"] = std::move(rg);
  j["LoginAt"] = d.LoginAt.empty() ? kZeroTime : d.LoginAt;
  j["DORVTargeted"] = d.DORVTargeted;
  j["DORVEnvID"] = d.DORVEnvID;
  if (d.PluginRepos.empty()) {
    j["PluginRepos"] = nullptr;
  } else {
    ordered_json repos = ordered_json::array();
    for (const auto& r : d.PluginRepos) {
      ordered_json item = ordered_json::object();
      item["Name"] = r.Name;
      item["URL"] = r.URL;
      repos.push_back(std::move(item));
    }
    j["PluginRepos"] = std::move(repos);
  }
  j["SSLDisabled"] = d.SSLDisabled;
  j["Locale"] = d.Locale;
  j["Trace"] = d.Trace;
  j["ColorEnabled"] = d.ColorEnabled;
  j["HTTPTimeout"] = d.HTTPTimeout;
  j["CLIInfoEndpoint"] = d.CLIInfoEndpoint;
  j["CheckCLIVersionDisabled"] = d.CheckCLIVersionDisabled;
  j["UsageStatsDisabled"] = d.UsageStatsDisabled;
  j["SDKVersion"] = d.SDKVersion;
  j["UpdateCheckInterval"] = d.UpdateCheckInterval;
  j["UpdateRetryCheckInterval"] = d.UpdateRetryCheckInterval;
  j["UpdateNotificationInterval"] = d.UpdateNotificationInterval;
  return j;
}

base::Err FromJSON(const json& obj, VQConfigData& d) {
  if (!obj.is_object()) return base::NewError("not a JSON object");
  decoder dec;
  dec.Field(obj, "APIEndpoint", d.APIEndpoint);
  dec.Field(obj, "ConsoleEndpoint", d.ConsoleEndpoint);
  dec.Field(obj, "CloudType", d.CloudType);
  dec.Field(obj, "CloudName", d.CloudName);
  dec.Field(obj, "Region", d.Region);
  dec.Field(obj, "RegionID", d.RegionID);
  dec.Field(obj, "IAMEndpoint", d.IAMEndpoint);
  dec.Field(obj, "IAMToken", d.IAMToken);
  dec.Field(obj, "IAMRefreshToken", d.IAMRefreshToken);
  dec.Field(obj, "Account", d.Account);
  dec.Field(obj, "ResourceGroup", d.ResourceGroup);
  dec.Field(obj, "LoginAt", d.LoginAt);
  dec.Field(obj, "DORVTargeted", d.DORVTargeted);
  dec.Field(obj, "DORVEnvID", d.DORVEnvID);
  dec.Field(obj, "PluginRepos", d.PluginRepos);
  dec.Field(obj, "SSLDisabled", d.SSLDisabled);
  dec.Field(obj, "Locale", d.Locale);
  dec.Field(obj, "Trace", d.Trace);
  dec.Field(obj, "ColorEnabled", d.ColorEnabled);
  dec.Field(obj, "HTTPTimeout", d.HTTPTimeout);
  dec.Field(obj, "CLIInfoEndpoint", d.CLIInfoEndpoint);
  dec.Field(obj, "CheckCLIVersionDisabled", d.CheckCLIVersionDisabled);
  dec.Field(obj, "UsageStatsDisabled", d.UsageStatsDisabled);
  dec.Field(obj, "SDKVersion", d.SDKVersion);
  dec.Field(obj, "UpdateCheckInterval", d.UpdateCheckInterval);
  dec.Field(obj, "UpdateRetryCheckInterval", d.UpdateRetryCheckInterval);
  dec.Field(obj, "UpdateNotificationInterval", d.UpdateNotificationInterval);
  return dec.Error();
}

}  // namespace coreconfig
