// The names under which the host knows the plug-in.
#pragma once

#include <string_view>

namespace plugin {

inline constexpr std::string_view kPluginName = "scrutor-service";
// The namespace word of every command, and the plug-in's alias.
inline constexpr std::string_view kNamespace = "sv";
// The fixed beginning of every usage line, whatever the host's name.
inline constexpr std::string_view kUsagePrefix = "nimbracloud sv";

}  // namespace plugin
