// The start protocol with the host: the metadata query, and a command run
// with the context for the plug-in's name.
#pragma once

#include <string>
#include <vector>

#include "sdk/plugin/metadata.h"
#include "sdk/plugin/plugin_context.h"

namespace plugin {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  // The plug-in's name; by default the one in the metadata.
  virtual std::string PluginName() { return GetMetadata().Name; }
  // Runs one command line and returns the exit status.
  virtual int Run(PluginContext& ctx, const std::vector<std::string>& args) = 0;
};

// Answers "SendMetadata" (alone) with the metadata JSON on standard output;
// runs anything else as a command line. Returns the exit status.
int StartWithArgs(Plugin& p, const std::vector<std::string>& args);

}  // namespace plugin
