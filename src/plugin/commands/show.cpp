/*
 * Registers the show command. Its action fetches an instance's configuration on a cluster through
 * the endpoint for the host flag and prints it as JSON, as a detail table, or as a note that none
 * was found.
 */
#include "model/model.h"
#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "plugin/resources/operations.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace cmdshow {

namespace {

base::Err getConfig(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  // The same entry line for both halves.
  trace::TraceLogger().Println(">>getLoggingConfig()");
  std::string serviceType(leaf::ServiceType(service));
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  const auto& [cluster, instance] = target.value();
  trace::TraceLogger().Printf("serviceType=%s, cluster=%s instance=%s \n", serviceType, cluster, instance);
  // The output mode is read before the request, so it applies to whatever comes back.
  const bool json = leaf::UseJSONOutput(deps);
  auto [config, err] = deps.endpoint(ctx.String("host"))->ShowConfig(serviceType, cluster, instance);
  if (err) return err;
  // OK is printed before the result, even when no configuration exists.
  deps.ui->Ok();
  // In text output, an empty InstanceName counts as no configuration.
  if (json) {
    // The record as received, even an empty one: a script tells that apart.
    leaf::PrintJSON(*deps.ui, config);
  } else if (!config.InstanceName.empty()) {
    leaf::PrintDetailTable(*deps.ui, config);
  } else {
    deps.ui->Say(i18n::Translate("No configurations were found."));
  }
  return {};
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("show", "Show the details of an existing LogDNA logging configuration for a cluster.",
                 "Show the details of an existing Sysdig monitoring configuration for a cluster.", service,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag}, getConfig, deps);
  return c;
}

}  // namespace cmdshow
