// The plug-in object: initialisation, metadata, and the run of one command
// line, which decides the exit status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/app.h"
#include "sdk/plugin/start.h"
#include "sdk/terminal/ui.h"

namespace plugin {

class CsPlugin : public Plugin {
 public:
  CsPlugin() = default;
  // A plug-in object with a given terminal UI (tests).
  explicit CsPlugin(std::unique_ptr<terminal::UI> ui) : ui_(std::move(ui)) {}

  PluginMetadata GetMetadata() override;
  // Returns 0 on success, 1 for a command error, 2 for a usage error, 3 for
  // an unknown command without help, or the number of a numeric stop.
  int Run(PluginContext& ctx, const std::vector<std::string>& args) override;

 private:
  void init(PluginContext* ctx);
  int run(PluginContext& ctx, const std::vector<std::string>& args);

  std::unique_ptr<terminal::UI> ui_;
};

// The handler of a command name that the current level does not have.
base::Err commandNotFound(cli::Context& ctx, const std::string& name);

}  // namespace plugin
