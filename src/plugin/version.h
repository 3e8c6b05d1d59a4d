// The plug-in's own version text, set at the very start of the process.
#pragma once

#include <string>

#include "sdk/plugin/metadata.h"

namespace plugin {

std::string& PluginVersion();
inline constexpr const char* kPluginVersion = "1.0.61";

// PluginVersion as three numbers; raises a stop when it is not a valid
// semantic version.
VersionType PluginVersionType();

}  // namespace plugin
