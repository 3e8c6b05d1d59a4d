#include "plugin/version.h"

namespace plugin {

std::string& PluginVersion() {
  static std::string v = kPluginVersion;
  return v;
}

}  // namespace plugin
