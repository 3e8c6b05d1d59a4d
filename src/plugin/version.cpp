/*
 * Provides the built-in version text as a lasting string and as three numbers parsed by
 * semantic-version rules.
 */
#include "plugin/version.h"

#include "base/error.h"
#include "base/semver.h"

namespace plugin {

const std::string& PluginVersion() {
  static const std::string v = kPluginVersion;
  return v;
}

VersionType PluginVersionType() {
  std::optional<base::SemVer> v = base::ParseSemVer(PluginVersion());
  // A bad version raises a Stop rather than an error result, so callers end the run.
  if (!v) throw base::Stop("plugin version '" + PluginVersion() + "' is not a valid semver");
  return {static_cast<int>(v->major), static_cast<int>(v->minor), static_cast<int>(v->patch)};
}

}  // namespace plugin
