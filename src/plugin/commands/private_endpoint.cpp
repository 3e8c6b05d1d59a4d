#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdprivate {

namespace {

base::Err enablePrivateEndpoint(cli::Context& ctx, const leaf::Deps& /*deps*/, leaf::Service /*service*/) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  return leaf::NotAvailable("private-endpoint");
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("private-endpoint", "Use the LogDNA private endpoint for sending log data.",
                 "Use the Sysdig private endpoint for sending metrics data.", service,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag, f.ForceFlag},
                 enablePrivateEndpoint, deps);
  return c;
}

}  // namespace cmdprivate
