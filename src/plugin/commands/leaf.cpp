#include "plugin/commands/leaf.h"

#include "plugin/commands/commands.h"
#include "plugin/i18n/i18n.h"

namespace leaf {

cli::Command Make(const char* name, const char* loggingDescription, const char* monitoringDescription,
                  const std::string& category, std::vector<cli::FlagPtr> flags, cli::ActionFunc action) {
  cli::Command c;
  c.Name = name;
  c.Description =
      i18n::Translate(flavour::IsMonitoring(category) ? monitoringDescription : loggingDescription);
  c.Category = category;
  c.Flags = std::move(flags);
  c.Action = std::move(action);
  return c;
}

base::Err NotAvailable(const std::string& action) {
  return base::NewError("The " + action + " operation is not available in this version of the plug-in yet.");
}

}  // namespace leaf
