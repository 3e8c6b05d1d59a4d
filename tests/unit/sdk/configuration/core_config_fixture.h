// The host files and the error recorder that the host configuration store's
// tests share, on every platform and on POSIX alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/configuration/core_config.h"
#include "support/test_support.h"

namespace coreconfigtest {

// The record a missing host file is created with.
inline constexpr char kEmptyRecord[] = R"({
  "APIEndpoint": "",
  "ConsoleEndpoint": "",
  "CloudType": "",
  "CloudName": "",
  "Region": "",
  "RegionID": "",
  "IAMEndpoint": "",
  "IAMToken": "",
  "IAMRefreshToken": "",
  "Account": {
    "GUID": "",
    "Name": "",
    "Owner": ""
  },
  "ResourceGroup": {
    "GUID": "",
    "Name": "",
    "State": "",
    "Default": false,
    "QuotaID": ""
  },
  "LoginAt": "0001-01-01T00:00:00Z",
  "DORVTargeted": false,
  "DORVEnvID": "",
  "PluginRepos": null,
  "SSLDisabled": false,
  "Locale": "",
  "Trace": "",
  "ColorEnabled": "",
  "HTTPTimeout": 0,
  "CLIInfoEndpoint": "",
  "CheckCLIVersionDisabled": false,
  "UsageStatsDisabled": false,
  "SDKVersion": "",
  "UpdateCheckInterval": 0,
  "UpdateRetryCheckInterval": 0,
  "UpdateNotificationInterval": 0
})";

// A host file as a logged-in host leaves it, with keys this program does not
// know (including one that sorts before every upper-case letter and one
// beyond ASCII).
inline constexpr char kLoggedIn[] =
    R"({"Region": "nb-south", "RegionID": "nb-south", "IAMToken": "Bearer old",
  "IAMRefreshToken": "old-refresh", "Locale": "de_DE", "HTTPTimeout": 30, "zUnknown": {"nested": [1, 2.5, "<&>"]},
  "AUnknown": 21600000000000, "_private": true, "\u00c4rger": null, "Account": {"GUID": "acc", "Extra": 1}})";

struct Recorder {
  std::vector<std::string> errors;
  coreconfig::ErrorHandler Handler() {
    return [this](const base::Err& e) { errors.push_back(e.Message()); };
  }
};

inline std::shared_ptr<coreconfig::ReadWriter> storeAt(const testsupport::TempDir& tmp, Recorder& rec) {
  return coreconfig::NewCoreConfigFromPath(tmp.Join("home/config.json"), tmp.Join("home/.cf/config.json"),
                                           rec.Handler());
}

}  // namespace coreconfigtest
