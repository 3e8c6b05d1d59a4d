// The settings the plug-in's own layers ask about the run: the region, the
// output format, whether the API is production's, and the request time-out.
// Each setting comes from its CKX_ environment variable, else the plug-in's
// settings file, else a default (pluginsettings::Lookup).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plugin {
class PluginContext;
}

namespace settings {

// "CKX_" and the name upper-cased with "-" as "_": region -> CKX_REGION.
std::string ConfigToEnvVar(std::string_view name);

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

}  // namespace settings
