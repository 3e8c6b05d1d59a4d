#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdcreate {

namespace {

base::Err createConfig(cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  std::string serviceType = cliutils::ServiceType(ctx);
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  std::string key = ctx.String(serviceType == "monitoring" ? "sysdig-access-key" : "logdna-ingestion-key");
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  bool privateEndpoint = ctx.Bool("private-endpoint");
  std::string host = ctx.String("host");
  (void)key, (void)privateEndpoint, (void)host;
  return leaf::NotAvailable("create");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make("create", "Create a LogDNA logging configuration for a cluster.",
                              "Create a Sysdig monitoring configuration for a cluster.", category,
                              {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(category),
                               leaf::KeyFlag(category), f.PrivateEndpointFlag, f.HostFlag},
                              createConfig);
  return c;
}

}  // namespace cmdcreate
