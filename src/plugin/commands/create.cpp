#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdcreate {

namespace {

base::Err createConfig(cli::Context& ctx, const leaf::Deps& /*deps*/, leaf::Service service) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  std::string key =
      ctx.String(service == leaf::Service::Monitoring ? "sysdig-access-key" : "logdna-ingestion-key");
  bool privateEndpoint = ctx.Bool("private-endpoint");
  std::string host = ctx.String("host");
  (void)key, (void)privateEndpoint, (void)host;
  return leaf::NotAvailable("create");
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make("create", "Create a LogDNA logging configuration for a cluster.",
                              "Create a Sysdig monitoring configuration for a cluster.", service,
                              {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service),
                               leaf::KeyFlag(service), f.PrivateEndpointFlag, f.HostFlag},
                              createConfig, deps);
  return c;
}

}  // namespace cmdcreate
