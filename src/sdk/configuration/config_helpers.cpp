/*
 * Resolves the SDK's directories from the environment with home-directory fallbacks, and derives
 * every file and plugin path beneath the configuration directory through join, so an unresolved
 * directory yields empty paths all the way down.
 */
#include "sdk/configuration/config_helpers.h"

#include "platform/files.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "sdk/configuration/environment.h"

namespace confighelpers {

namespace {

// Paths below an unknown directory are unknown too (empty), never relative
// to wherever the process happens to run.
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return std::string();
  return platform::JoinPath(a, b);
}

}  // namespace

std::string HomeDir() {
  std::string home = environment::Home.Get();
  // An empty override counts as unset.
  return home.empty() ? platform::UserHomeDir() : home;
}

std::string ConfigDir() {
  std::string dir = environment::ConfigHome.Get();
  if (!dir.empty()) return dir;
  std::string home = HomeDir();
  if (home.empty()) return std::string();
  std::string current = join(home, ".nimbracloud");
  // The .nimbracloud directory wins only when it exists; otherwise the .velmora path is returned
  // even if it does not exist yet.
  if (platform::PathExists(current)) return current;
  return join(home, ".velmora");
}

std::string ConfigFilePath() {
  return join(ConfigDir(), "config.json");
}
std::string CFConfigFilePath() {
  return join(join(ConfigDir(), ".cf"), "config.json");
}
std::string PluginRepoDir() {
  return join(ConfigDir(), "plugins");
}
std::string PluginDir(const std::string& pluginName) {
  return join(PluginRepoDir(), pluginName);
}

}  // namespace confighelpers
