#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdshow {

namespace {

base::Err getConfig(cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  return leaf::NotAvailable("show");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  bool mon = flavour::IsMonitoring(category);
  (void)mon;
  cli::Command c = leaf::Make(
      "show", "Show the details of an existing LogDNA logging configuration for a cluster.",
      "Show the details of an existing Sysdig monitoring configuration for a cluster.", category,
      {f.RequiredClusterFlag, mon ? f.RequiredSysdigInstanceFlag : f.RequiredLogDNAInstanceFlag, f.HostFlag},
      getConfig);
  return c;
}

}  // namespace cmdshow
