// Settings lookups for the commands: a plug-in setting comes from its CKX_
// environment variable, else the plug-in's settings file, else a default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plugin {
class PluginContext;
}
namespace pluginconfig {
class PluginConfig;
}

namespace cliutils {

// "CKX_" and the name upper-cased with "-" as "_": region -> CKX_REGION.
std::string ConfigToEnvVar(std::string_view name);

// The environment variable of the setting when it is set (even to the empty
// text), else the stored setting as text, else the default.
std::string GetConfigWithDefault(const std::string& name, const std::string& fallback,
                                 pluginconfig::PluginConfig& config);

// The setting "region", defaulting to the name of the targeted region.
std::string GetRegion(plugin::PluginContext& context);

// True when the setting "output" is "json" (any case, blanks around it
// ignored): list and show then print their records as JSON on standard
// output and everything else on standard error.
bool IsJSONOutput(plugin::PluginContext& context);

// False when the API endpoint names a staging host.
bool IsProd(plugin::PluginContext& context);

// Request time-out in seconds: VELMORA_CS_TIMEOUT as a decimal integer, 30
// when it is unset, empty or not an integer.
int64_t GetResourceTimeout();

}  // namespace cliutils
