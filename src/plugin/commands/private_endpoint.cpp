/*
 * Registers the private-endpoint command for either service, with one description per service, the
 * required cluster and instance flags, the hidden host flag and force. Its action hands the switch
 * to leaf::SwitchEndpoint.
 */
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdprivate {

namespace {

base::Err enablePrivateEndpoint(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  // true selects the private endpoint; the public-endpoint command passes false to the same call.
  return leaf::SwitchEndpoint(ctx, deps, service, true);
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
