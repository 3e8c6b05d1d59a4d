// The environment entries of the host integration. Each entry is a list of
// names (the current one first, the older one second); its value is that of
// the first name whose value is non-empty.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/env.h"

namespace environment {

class EnvVar {
 public:
  EnvVar(std::initializer_list<const char*> names) : names_(names) {}
  std::string Get() const;
  // The same, looked up in env.
  std::string Get(const platform::EnvLookup& env) const;
  const std::vector<const char*>& Names() const { return names_; }

 private:
  std::vector<const char*> names_;
};

extern const EnvVar Trace;
extern const EnvVar Color;
extern const EnvVar VersionCheck;
extern const EnvVar Analytics;
extern const EnvVar HTTPTimeout;
extern const EnvVar APIKey;
extern const EnvVar Home;
extern const EnvVar ConfigHome;
extern const EnvVar CLIName;
extern const EnvVar PluginNamespace;

}  // namespace environment
