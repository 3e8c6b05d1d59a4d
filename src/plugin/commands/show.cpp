#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdshow {

namespace {

base::Err getConfig(cli::Context& ctx, const leaf::Deps& /*deps*/, leaf::Service /*service*/) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  return leaf::NotAvailable("show");
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("show", "Show the details of an existing LogDNA logging configuration for a cluster.",
                 "Show the details of an existing Sysdig monitoring configuration for a cluster.", service,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag}, getConfig, deps);
  return c;
}

}  // namespace cmdshow
