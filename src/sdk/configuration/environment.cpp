/*
 * Reads environment entries that have more than one accepted name, and defines the fixed set of
 * entries the host integration uses. Get tries each name in order, through the process environment
 * or an injected lookup, and returns the first non-empty value.
 */
#include "sdk/configuration/environment.h"

#include "platform/env.h"

namespace environment {

std::string EnvVar::Get() const {
  return Get(platform::LookupEnv);
}

std::string EnvVar::Get(const platform::EnvLookup& env) const {
  for (const char* name : names_) {
    // An unset name and one set to empty are treated alike. With the newer name empty and the
    // older one set to "x", the result is "x".
    std::string v = env(name).value_or(std::string());
    if (!v.empty()) return v;
  }
  return std::string();
}

const EnvVar Trace{"NIMBRACLOUD_TRACE", "VELMORA_TRACE"};
const EnvVar Color{"NIMBRACLOUD_COLOR", "VELMORA_COLOR"};
const EnvVar VersionCheck{"NIMBRACLOUD_VERSION_CHECK", "VELMORA_VERSION_CHECK"};
const EnvVar Analytics{"NIMBRACLOUD_ANALYTICS", "VELMORA_ANALYTICS"};
const EnvVar HTTPTimeout{"NIMBRACLOUD_HTTP_TIMEOUT", "VELMORA_HTTP_TIMEOUT"};
const EnvVar APIKey{"NIMBRACLOUD_API_KEY", "VELMORA_API_KEY"};
const EnvVar Home{"NIMBRACLOUD_HOME", "VELMORA_HOME"};
// Only one name is accepted here, so there is no fallback for this entry.
const EnvVar ConfigHome{"NIMBRACLOUD_CONFIG_HOME"};
const EnvVar CLIName{"NIMBRACLOUD_CLI", "VELMORA_CLI"};
const EnvVar PluginNamespace{"NIMBRACLOUD_PLUGIN_NAMESPACE", "VELMORA_PLUGIN_NAMESPACE"};

}  // namespace environment
