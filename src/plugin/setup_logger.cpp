/*
 * Chooses the trace printer for a run and returns a step that later closes whatever printer the
 * slot holds.
 */
#include "plugin/setup_logger.h"

#include "sdk/configuration/environment.h"

namespace plugin {

std::function<void()> setupLogger(std::shared_ptr<trace::Printer>& slot, PluginContext& ctx) {
  std::string setting = environment::Trace.Get();
  if (setting.empty()) setting = ctx.Trace();
  if (!setting.empty() && setting != "false") slot = trace::NewLogger(setting);
  // The slot is captured by reference, so it must outlive the returned step.
  return [&slot] {
    if (auto* closer = dynamic_cast<trace::Closer*>(slot.get())) (void)closer->Close();
  };
}

}  // namespace plugin
