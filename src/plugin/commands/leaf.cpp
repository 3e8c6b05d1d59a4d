#include "plugin/commands/leaf.h"

#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"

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

cli::FlagPtr RequiredInstanceFlag(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  return flavour::IsMonitoring(category) ? f.RequiredSysdigInstanceFlag : f.RequiredLogDNAInstanceFlag;
}

cli::FlagPtr KeyFlag(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  return flavour::IsMonitoring(category) ? f.SysdigAccessKeyFlag : f.LogDNAIngestionKeyFlag;
}

base::Result<Target> ReadClusterAndInstance(const cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  return Target{cluster.value(), instance.value()};
}

base::Err NotAvailable(const std::string& action) {
  return base::NewError("The " + action + " operation is not available in this version of the plug-in yet.");
}

}  // namespace leaf
