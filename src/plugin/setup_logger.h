// Chooses the trace printer at the start of a command run and closes it at
// the end.
#pragma once

#include <functional>
#include <memory>

#include "sdk/plugin/plugin_context.h"
#include "sdk/trace/trace.h"

namespace plugin {

// Reads the trace setting (NIMBRACLOUD_TRACE, else VELMORA_TRACE, else the
// context's Trace) and, unless it is empty or exactly "false", puts a printer
// for it into slot. Returns the step that closes the printer then in the
// slot when it can be closed.
std::function<void()> setupLogger(std::shared_ptr<trace::Printer>& slot, PluginContext& ctx);

// Runs a step when the scope is left, also by an exception.
class AtExit {
 public:
  explicit AtExit(std::function<void()> step) : step_(std::move(step)) {}
  ~AtExit() {
    if (step_) step_();
  }
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;

 private:
  std::function<void()> step_;
};

}  // namespace plugin
