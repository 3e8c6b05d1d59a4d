#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdreplace {

namespace {

base::Err replaceConfig(cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  return leaf::NotAvailable("replace");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  bool mon = flavour::IsMonitoring(category);
  (void)mon;
  cli::Command c = leaf::Make(
      "replace", "Replace part of the LogDNA logging configuration of a cluster.",
      "Replace part of the Sysdig monitoring configuration of a cluster.", category,
      {f.RequiredClusterFlag, mon ? f.RequiredSysdigInstanceFlag : f.RequiredLogDNAInstanceFlag, f.HostFlag,
       f.ForceFlag, f.NewInstanceFlag, mon ? f.SysdigAccessKeyFlag : f.LogDNAIngestionKeyFlag},
      replaceConfig);
  return c;
}

}  // namespace cmdreplace
