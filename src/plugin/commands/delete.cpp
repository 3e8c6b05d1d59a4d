#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmddelete {

namespace {

base::Err deleteConfig(cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  return leaf::NotAvailable("delete");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  bool mon = flavour::IsMonitoring(category);
  (void)mon;
  cli::Command c =
      leaf::Make("delete", "Delete a LogDNA logging configuration from a cluster.",
                 "Delete a Sysdig monitoring configuration from a cluster.", category,
                 {f.RequiredClusterFlag, mon ? f.RequiredSysdigInstanceFlag : f.RequiredLogDNAInstanceFlag,
                  f.HostFlag, f.ForceFlag},
                 deleteConfig);
  return c;
}

}  // namespace cmddelete
