// The plug-in's own settings file, config.json in the plug-in's directory.
#pragma once

#include <string>

namespace pluginconfig {

class PluginConfig {
 public:
  explicit PluginConfig(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace pluginconfig
