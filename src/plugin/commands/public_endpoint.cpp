/*
 * Registers the public-endpoint command for either service, with one description per service and
 * the same flags as private-endpoint. Its action calls leaf::SwitchEndpoint with false.
 */
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdpublic {

namespace {

base::Err enablePublicEndpoint(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  // false selects the public endpoint; private-endpoint passes true.
  return leaf::SwitchEndpoint(ctx, deps, service, false);
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("public-endpoint", "Use the LogDNA public endpoint for sending log data.",
                 "Use the Sysdig public endpoint for sending metrics data.", service,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag, f.ForceFlag},
                 enablePublicEndpoint, deps);
  return c;
}

}  // namespace cmdpublic
