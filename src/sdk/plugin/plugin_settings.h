// Plug-in settings that the SDK layer itself reads: the trust store for
// HTTPS and the client credentials of the token refresh. Each comes from its
// CKX_ environment variable (even when set to the empty text), else the
// plug-in's settings file, else a default.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace pluginconfig {
class PluginConfig;
}

namespace pluginsettings {

// The environment variable of a setting: "ca-bundle" -> "CKX_CA_BUNDLE".
std::string EnvName(std::string_view name);
// A setting's text: its environment variable, else the settings file (lists
// and objects as their JSON text), else the fallback.
// The environment is the process's unless one is handed in, as for the
// functions below.
std::string Lookup(const std::string& name, const std::string& fallback, pluginconfig::PluginConfig& config,
                   const platform::EnvLookup& env = platform::LookupEnv);

// "ca-bundle": a file of PEM certificates to trust instead of the system's;
// empty when unset.
std::string CABundle(pluginconfig::PluginConfig& config,
                     const platform::EnvLookup& env = platform::LookupEnv);
// "iam-client-id" and "iam-client-secret", defaulting to the build's values.
std::string IAMClientID(pluginconfig::PluginConfig& config,
                        const platform::EnvLookup& env = platform::LookupEnv);
std::string IAMClientSecret(pluginconfig::PluginConfig& config,
                            const platform::EnvLookup& env = platform::LookupEnv);

// VELMORA_CS_TIMEOUT: the time-out in whole seconds of each request to the
// configuration API and the token service; 30 when unset or not a number.
int64_t ResourceTimeoutSeconds(const platform::EnvLookup& env = platform::LookupEnv);
// The same as a duration the HTTP layer accepts: 0 (no limit) for zero or
// less, at most 2147483 seconds (the library counts milliseconds in a long).
std::chrono::seconds ResourceTimeout(const platform::EnvLookup& env = platform::LookupEnv);

}  // namespace pluginsettings
