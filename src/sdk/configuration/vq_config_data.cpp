/*
 * Converts the host configuration record to and from JSON, with signatures that fit RecordStore's
 * Encode and Decode. ToJSON writes every field into an ordered object in one fixed key order,
 * nesting Account and ResourceGroup as objects and the repositories as an array. FromJSON refuses
 * anything but an object, then reads each member through jsonread::Fields. It gathers the errors
 * of every member of the wrong type into one, and still takes the members that read correctly.
 */
#include "sdk/configuration/vq_config_data.h"

#include "base/json_read.h"

namespace coreconfig {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The zero time as the host writes it.
constexpr const char* kZeroTime = "0001-01-01T00:00:00Z";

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
  // An empty LoginAt is written as the host's zero time, so the file never holds an empty time.
  // Read back, the field then holds that zero-time text, not an empty string.
  j["LoginAt"] = d.LoginAt.empty() ? kZeroTime : d.LoginAt;
  j["DORVTargeted"] = d.DORVTargeted;
  j["DORVEnvID"] = d.DORVEnvID;
  // An empty repository list is written as null, not as an empty array. A list with entries
  // becomes an array of Name/URL objects, in the record's order.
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
  // A non-object is refused before any field of d is touched, so d keeps all of its prior values.
  if (!obj.is_object()) return base::NewError("not a JSON object");
  // Every member of the wrong type is named; the others are still read.
  jsonread::Fields f(obj, "the host configuration", {.collectAll = true, .zeroFractionIsZero = true});
  f.Text("APIEndpoint", d.APIEndpoint);
  f.Text("ConsoleEndpoint", d.ConsoleEndpoint);
  f.Text("CloudType", d.CloudType);
  f.Text("CloudName", d.CloudName);
  f.Text("Region", d.Region);
  f.Text("RegionID", d.RegionID);
  f.Text("IAMEndpoint", d.IAMEndpoint);
  f.Text("IAMToken", d.IAMToken);
  f.Text("IAMRefreshToken", d.IAMRefreshToken);
  f.Record("Account", [&d](jsonread::Fields& account) {
    account.Text("GUID", d.Account.GUID);
    account.Text("Name", d.Account.Name);
    account.Text("Owner", d.Account.Owner);
  });
  f.Record("ResourceGroup", [&d](jsonread::Fields& group) {
    group.Text("GUID", d.ResourceGroup.GUID);
    group.Text("Name", d.ResourceGroup.Name);
    group.Text("State", d.ResourceGroup.State);
    group.Bool("Default", d.ResourceGroup.Default);
    group.Text("QuotaID", d.ResourceGroup.QuotaID);
  });
  f.Text("LoginAt", d.LoginAt);
  f.Bool("DORVTargeted", d.DORVTargeted);
  f.Text("DORVEnvID", d.DORVEnvID);
  // The entries are gathered in a local vector and moved into d only when Records returns true. On
  // false, d.PluginRepos keeps its prior list, and no entry gathered before the failure reaches
  // it.
  std::vector<PluginRepo> repos;
  if (f.Records("PluginRepos", [&repos](jsonread::Fields& item) {
        PluginRepo repo;
        item.Text("Name", repo.Name);
        item.Text("URL", repo.URL);
        repos.push_back(std::move(repo));
      })) {
    d.PluginRepos = std::move(repos);
  }
  f.Bool("SSLDisabled", d.SSLDisabled);
  f.Text("Locale", d.Locale);
  f.Text("Trace", d.Trace);
  f.Text("ColorEnabled", d.ColorEnabled);
  f.Int64("HTTPTimeout", d.HTTPTimeout);
  f.Text("CLIInfoEndpoint", d.CLIInfoEndpoint);
  f.Bool("CheckCLIVersionDisabled", d.CheckCLIVersionDisabled);
  f.Bool("UsageStatsDisabled", d.UsageStatsDisabled);
  f.Text("SDKVersion", d.SDKVersion);
  f.Int64("UpdateCheckInterval", d.UpdateCheckInterval);
  f.Int64("UpdateRetryCheckInterval", d.UpdateRetryCheckInterval);
  f.Int64("UpdateNotificationInterval", d.UpdateNotificationInterval);
  // The error names each member of the wrong type found above. The fields set before or after such
  // a member keep their new values either way.
  return f.Error();
}

}  // namespace coreconfig
