#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmddelete {

namespace {

base::Err deleteConfig(cli::Context& ctx) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  return leaf::NotAvailable("delete");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make(
      "delete", "Delete a LogDNA logging configuration from a cluster.",
      "Delete a Sysdig monitoring configuration from a cluster.", category,
      {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(category), f.HostFlag, f.ForceFlag}, deleteConfig);
  return c;
}

}  // namespace cmddelete
