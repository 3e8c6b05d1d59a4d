// Where the host keeps its configuration and its plug-ins. The environment
// can move both the home directory and the configuration directory, so every
// path is worked out afresh from the current environment.
#pragma once

#include <string>

namespace confighelpers {

// Every path here is empty when no home directory is known (no override, no
// HOME and no entry in the user database): such a path names no file.

// NIMBRACLOUD_HOME / VELMORA_HOME when set, else the user's home directory.
std::string HomeDir();
// NIMBRACLOUD_CONFIG_HOME when set; else <home>/.nimbracloud when that exists;
// else <home>/.velmora.
std::string ConfigDir();
// The host configuration file, config.json in ConfigDir().
std::string ConfigFilePath();
// The host's Cloud Foundry settings, .cf/config.json in ConfigDir().
std::string CFConfigFilePath();
// The directory of all plug-ins, plugins in ConfigDir().
std::string PluginRepoDir();
// One plug-in's own directory.
std::string PluginDir(const std::string& pluginName);

}  // namespace confighelpers
