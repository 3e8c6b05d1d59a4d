/*
 * Answers the run-setting questions by looking values up through pluginsettings and the plugin
 * context. Each function stands alone and keeps no state of its own.
 */
#include "plugin/settings/settings.h"

#include "base/build_settings.h"
#include "base/strings.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/plugin_settings.h"

namespace settings {

std::string ConfigToEnvVar(std::string_view name) {
  return pluginsettings::EnvName(name);
}

std::string GetRegion(plugin::PluginContext& context) {
  return pluginsettings::Lookup("region", context.CurrentRegion().Name, context.PluginConfig());
}

bool IsJSONOutput(plugin::PluginContext& context) {
  // The value is trimmed and lower-cased first, so " JSON " also selects JSON output.
  return strs::ToLower(strs::TrimSpace(pluginsettings::Lookup("output", "", context.PluginConfig()))) ==
         "json";
}

bool IsProd(plugin::PluginContext& context) {
  std::string endpoint = context.APIEndpoint();
  // Any non-empty staging fragment found in the endpoint marks it non-production; with no
  // fragments configured, every endpoint counts as production.
  for (std::string_view fragment : buildsettings::StagingHostFragments()) {
    if (!fragment.empty() && strs::Contains(endpoint, fragment)) return false;
  }
  return true;
}

int64_t GetResourceTimeout() {
  return pluginsettings::ResourceTimeoutSeconds();
}

}  // namespace settings
