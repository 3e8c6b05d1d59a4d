// The plug-in's own version text, fixed when the plug-in is built.
#pragma once

#include <string>

#include "sdk/plugin/metadata.h"

namespace plugin {

inline constexpr const char* kPluginVersion = "1.0.61";
const std::string& PluginVersion();

// PluginVersion as three numbers; raises a stop when it is not a valid
// semantic version.
VersionType PluginVersionType();

}  // namespace plugin
