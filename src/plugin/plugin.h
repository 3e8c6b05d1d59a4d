// The plug-in object: initialisation, metadata, and the run of one command
// line, which decides the exit status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/app.h"
#include "plugin/commands/leaf.h"
#include "sdk/plugin/start.h"
#include "sdk/terminal/ui.h"

namespace plugin {

class CsPlugin : public Plugin {
 public:
  CsPlugin() = default;
  // A plug-in object with a given terminal UI and, for the actions, a given
  // clock, sleeper and API client maker (tests). The run supplies the
  // terminal UI and its context to the actions.
  explicit CsPlugin(std::unique_ptr<terminal::UI> ui, leaf::Deps deps = leaf::SystemDeps())
      : ui_(std::move(ui)), base_(std::move(deps)) {}

  // Made anew at each call: a process asks for it once (SendMetadata), and
  // a kept copy would cost a copy of the whole record.
  PluginMetadata GetMetadata() override;
  std::string PluginName() override;
  // Returns 0 on success, 1 for a command error, 2 for a usage error, 3 for
  // an unknown command without help, or the number of a numeric stop.
  int Run(PluginContext& ctx, const std::vector<std::string>& args) override;

 private:
  // Runs once per object; later calls change nothing.
  void init(PluginContext* ctx);
  int run(PluginContext& ctx, const std::vector<std::string>& args);
  // The terminal UI given, else one on the process's streams, made on first
  // use: a stop before the run began is reported through it too.
  terminal::UI& ui();

  std::unique_ptr<terminal::UI> ui_;
  leaf::Deps base_ = leaf::SystemDeps();
  leaf::DepsPtr deps_;
  std::shared_ptr<PluginContext> ownContext_;
  bool initialised_ = false;
};

// The handler of a command name that the current level does not have.
base::Err commandNotFound(cli::Context& ctx, const std::string& name);

}  // namespace plugin
