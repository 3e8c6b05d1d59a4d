#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdprivate {

namespace {

base::Err enablePrivateEndpoint(cli::Context& ctx) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  return leaf::NotAvailable("private-endpoint");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("private-endpoint", "Use the LogDNA private endpoint for sending log data.",
                 "Use the Sysdig private endpoint for sending metrics data.", category,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(category), f.HostFlag, f.ForceFlag},
                 enablePrivateEndpoint);
  return c;
}

}  // namespace cmdprivate
