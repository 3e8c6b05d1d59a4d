#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdreplace {

namespace {

base::Err replaceConfig(cli::Context& ctx, const leaf::Deps& /*deps*/, leaf::Service /*service*/) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  return leaf::NotAvailable("replace");
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make("replace", "Replace part of the LogDNA logging configuration of a cluster.",
                              "Replace part of the Sysdig monitoring configuration of a cluster.", service,
                              {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag,
                               f.ForceFlag, f.NewInstanceFlag, leaf::KeyFlag(service)},
                              replaceConfig, deps);
  return c;
}

}  // namespace cmdreplace
