#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmddelete {

namespace {

base::Err deleteConfig(cli::Context& ctx, const leaf::Deps& /*deps*/, leaf::Service /*service*/) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  return leaf::NotAvailable("delete");
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("delete", "Delete a LogDNA logging configuration from a cluster.",
                 "Delete a Sysdig monitoring configuration from a cluster.", service,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag, f.ForceFlag},
                 deleteConfig, deps);
  return c;
}

}  // namespace cmddelete
