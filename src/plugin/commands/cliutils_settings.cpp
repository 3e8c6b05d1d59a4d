/*
 * Reads plug-in settings in a fixed order: environment variable, then stored configuration, then
 * default. From these it derives the region, the JSON-output choice, the production check and the
 * resource timeout.
 */
#include "plugin/commands/cliutils_settings.h"

#include "base/build_settings.h"
#include "base/json_text.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "platform/env.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_config_values.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/plugin_settings.h"

namespace cliutils {

std::string ConfigToEnvVar(std::string_view name) {
  // For "output-format" this gives "CKX_OUTPUT_FORMAT".
  return "CKX_" + strs::ToUpper(strs::ReplaceAll(name, "-", "_"));
}

std::string GetConfigWithDefault(const std::string& name, const std::string& fallback,
                                 pluginconfig::PluginConfig& config) {
  // Any value the environment lookup returns wins over both the stored setting and the default.
  if (std::optional<std::string> env = platform::LookupEnv(ConfigToEnvVar(name))) return *env;
  std::optional<nlohmann::json> stored = config.Get(name);
  if (!stored) return fallback;
  if (std::optional<std::string> text = pluginconfig::ToText(*stored)) return *text;
  // Lists and objects have no plain rendering; their JSON text is the most
  // faithful one.
  return jsontext::Marshal(*stored);
}

std::string GetRegion(plugin::PluginContext& context) {
  return GetConfigWithDefault("region", context.CurrentRegion().Name, context.PluginConfig());
}

bool IsJSONOutput(plugin::PluginContext& context) {
  // An unset "output" falls back to "", which never equals "json", so text output is the default.
  return strs::ToLower(strs::TrimSpace(GetConfigWithDefault("output", "", context.PluginConfig()))) == "json";
}

bool IsProd(plugin::PluginContext& context) {
  std::string endpoint = context.APIEndpoint();
  for (std::string_view fragment : buildsettings::StagingHostFragments()) {
    // An empty fragment would match every endpoint, so it is skipped. With no fragments at all,
    // every endpoint counts as production.
    if (!fragment.empty() && strs::Contains(endpoint, fragment)) return false;
  }
  return true;
}

int64_t GetResourceTimeout() {
  return pluginsettings::ResourceTimeoutSeconds();
}

}  // namespace cliutils
