#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmddiscover {

namespace {

base::Err discoverAgent(cli::Context& ctx, const leaf::Deps& /*deps*/, leaf::Service /*service*/) {
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", models::SharedTexts().ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  std::string instance = ctx.String("instance");
  std::string host = ctx.String("host");
  (void)instance, (void)host;
  return leaf::NotAvailable("discover");
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make("discover", "Discover an existing LogDNA logging agent of a cluster.",
                              "Discover an existing Sysdig monitoring agent of a cluster.", service,
                              {f.RequiredClusterFlag, f.LogDNAInstanceFlag, f.HostFlag}, discoverAgent, deps);
  return c;
}

}  // namespace cmddiscover
