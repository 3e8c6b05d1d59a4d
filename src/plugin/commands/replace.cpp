#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"

namespace cmdreplace {

namespace {

base::Err replaceConfig(cli::Context& ctx) {
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  return leaf::NotAvailable("replace");
}

}  // namespace

cli::Command RegisterCommand(const std::string& category) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make("replace", "Replace part of the LogDNA logging configuration of a cluster.",
                              "Replace part of the Sysdig monitoring configuration of a cluster.", category,
                              {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(category), f.HostFlag,
                               f.ForceFlag, f.NewInstanceFlag, leaf::KeyFlag(category)},
                              replaceConfig);
  return c;
}

}  // namespace cmdreplace
