/*
 * Resolves each plug-in setting in a fixed order: Lookup asks the environment under the EnvName of
 * the key, then the PluginConfig, then a fallback, and the three named getters only fix the key
 * and the default. The time-out pair reads one variable and never the settings file;
 * ResourceTimeout bounds what ResourceTimeoutSeconds parsed.
 */
#include "sdk/plugin/plugin_settings.h"

#include <algorithm>

#include "base/build_settings.h"
#include "base/json_text.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "platform/env.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_config_values.h"

namespace pluginsettings {

std::string EnvName(std::string_view name) {
  // "iam-client-id" becomes "CKX_IAM_CLIENT_ID": dashes turn into underscores before the text is
  // upper-cased.
  return "CKX_" + strs::ToUpper(strs::ReplaceAll(name, "-", "_"));
}

std::string Lookup(const std::string& name, const std::string& fallback, pluginconfig::PluginConfig& config,
                   const platform::EnvLookup& env) {
  // A variable that is set wins even when it is empty, so CKX_CA_BUNDLE="" hides a bundle path
  // stored in the settings file.
  if (std::optional<std::string> value = env(EnvName(name))) return *value;
  std::optional<nlohmann::json> stored = config.Get(name);
  if (!stored) return fallback;
  if (std::optional<std::string> text = pluginconfig::ToText(*stored)) return *text;
  // Lists and objects have no plain rendering; their JSON text is the most
  // faithful one.
  return jsontext::Marshal(*stored);
}

std::string CABundle(pluginconfig::PluginConfig& config, const platform::EnvLookup& env) {
  return Lookup("ca-bundle", "", config, env);
}

std::string IAMClientID(pluginconfig::PluginConfig& config, const platform::EnvLookup& env) {
  return Lookup("iam-client-id", std::string(buildsettings::IAMClientID()), config, env);
}

std::string IAMClientSecret(pluginconfig::PluginConfig& config, const platform::EnvLookup& env) {
  return Lookup("iam-client-secret", std::string(buildsettings::IAMClientSecret()), config, env);
}

int64_t ResourceTimeoutSeconds(const platform::EnvLookup& env) {
  constexpr int64_t kDefault = 30;
  // An unset variable reads as the empty text and goes through the same parse, so unset and
  // unparsable both give kDefault.
  return base::ParseInteger(env("VELMORA_CS_TIMEOUT").value_or(std::string())).value_or(kDefault);
}

std::chrono::seconds ResourceTimeout(const platform::EnvLookup& env) {
  // 2147483 seconds is 2147483000 ms, just under 2^31-1; for example -5 gives 0 and 9999999 gives
  // 2147483.
  constexpr int64_t kMaxSeconds = 2147483;
  return std::chrono::seconds(std::clamp<int64_t>(ResourceTimeoutSeconds(env), 0, kMaxSeconds));
}

}  // namespace pluginsettings
