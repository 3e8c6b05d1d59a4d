#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdprivate {

namespace {

base::Err enablePrivateEndpoint(cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  return leaf::NotAvailable("private-endpoint");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  bool mon = flavour::IsMonitoring(category);
  (void)mon;
  cli::Command c =
      leaf::Make("private-endpoint", "Use the LogDNA private endpoint for sending log data.",
                 "Use the Sysdig private endpoint for sending metrics data.", category,
                 {f.RequiredClusterFlag, mon ? f.RequiredSysdigInstanceFlag : f.RequiredLogDNAInstanceFlag,
                  f.HostFlag, f.ForceFlag},
                 enablePrivateEndpoint);
  return c;
}

}  // namespace cmdprivate
