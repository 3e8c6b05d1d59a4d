// The plug-in's own version text, set at the very start of the process.
#pragma once

#include <string>

namespace plugin {

std::string& PluginVersion();
inline constexpr const char* kPluginVersion = "1.0.61";

}  // namespace plugin
