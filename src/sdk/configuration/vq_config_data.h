// The host configuration record as the host writes it, and its JSON form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace coreconfig {

struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;
};

struct Region {
  std::string ID;
  std::string Name;
};

struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
  bool Default = false;
  std::string QuotaID;
};

struct PluginRepo {
  std::string Name;
  std::string URL;
};

// Field order is the order of the keys when the whole record is written.
struct VQConfigData {
  std::string APIEndpoint;
  std::string ConsoleEndpoint;
  std::string CloudType;
  std::string CloudName;
  std::string Region;
  std::string RegionID;
  std::string IAMEndpoint;
  std::string IAMToken;
  std::string IAMRefreshToken;
  coreconfig::Account Account;
  coreconfig::ResourceGroup ResourceGroup;
  std::string LoginAt;  // RFC 3339 text as stored; empty is the zero time
  bool DORVTargeted = false;
  std::string DORVEnvID;
  std::vector<coreconfig::PluginRepo> PluginRepos;
  bool SSLDisabled = false;
  std::string Locale;
  std::string Trace;
  std::string ColorEnabled;
  int64_t HTTPTimeout = 0;
  std::string CLIInfoEndpoint;
  bool CheckCLIVersionDisabled = false;
  bool UsageStatsDisabled = false;
  std::string SDKVersion;
  int64_t UpdateCheckInterval = 0;  // nanoseconds
  int64_t UpdateRetryCheckInterval = 0;
  int64_t UpdateNotificationInterval = 0;
};

// The version of this SDK stamped into SDKVersion by whole-record writes.
inline constexpr const char* kSDKVersion = "0.4.0";

// The whole record, keys in field order.
nlohmann::ordered_json ToJSON(const VQConfigData& data);
// Fills the record from a JSON object as far as it goes: a member of the
// wrong type leaves its field as it was and is named in the returned error;
// every other member is still taken. Unknown members are ignored.
base::Err FromJSON(const nlohmann::json& object, VQConfigData& data);

}  // namespace coreconfig
