#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdlist {

namespace {

base::Err listConfig(cli::Context& ctx, const leaf::Deps& /*deps*/, leaf::Service /*service*/) {
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", models::SharedTexts().ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  return leaf::NotAvailable("list");
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make("list", "List existing LogDNA logging configurations for a cluster.",
                              "List existing Sysdig monitoring configurations for a cluster.", service,
                              {f.RequiredClusterFlag, f.HostFlag}, listConfig, deps);
  c.Aliases = {"ls"};
  return c;
}

}  // namespace cmdlist
