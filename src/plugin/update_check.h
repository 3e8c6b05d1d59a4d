// The update check: before every command run, tell the user at most once in
// six hours that the plug-in repository offers a newer version. The latest
// version is cached in the plug-in's settings for six hours, so most runs
// make no network call; a staging API endpoint is compared against the
// staging repository.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "sdk/plugin/metadata.h"
#include "sdk/rest/transport.h"
#include "sdk/terminal/ui.h"

namespace plugin {

class PluginContext;

// What the check reaches outside the settings file; tests replace both.
struct UpdateCheckEnv {
  std::function<std::chrono::system_clock::time_point()> Now;  // the system clock when empty
  // When null: the system's transport with the ca-bundle setting.
  std::shared_ptr<rest::Transport> Transport;
};

// Message kinds of MessagePrintedRecently.
inline constexpr int kProdVersionMessage = 0;
inline constexpr int kStageVersionMessage = 1;

// Shows the update message when the latest version is newer than the own
// one and the message was not shown recently. Never fails and never takes
// much longer than the repository call's 3 seconds; only a settings file
// that cannot be loaded stops the run, as it would any other setting read.
void CheckPluginVersion(PluginContext& ctx, terminal::UI& ui, const UpdateCheckEnv& env = {});

// The latest version from the fresh cache or the repository; all zero when
// nothing is known.
VersionType getLatestPluginVersion(PluginContext& ctx, bool staging, const UpdateCheckEnv& env = {});

// "1.0.62" as three numbers; a part that is not a whole number counts as 0.
// Anything but three parts is the error "could not parse version string".
base::Result<VersionType> getVersion(std::string_view text);

// True when the message of that kind was shown less than six hours ago;
// otherwise records now as the time it is shown and returns false.
bool MessagePrintedRecently(PluginContext& ctx, int kind, const UpdateCheckEnv& env = {});

// The repository's version list: the setting plugin-repo-url, and for staging
// the same with the production prefix replaced by the staging one.
std::string pluginListURL(PluginContext& ctx, bool staging);

}  // namespace plugin
