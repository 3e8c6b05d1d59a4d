/*
 * Builds the list leaf, with the alias ls, for either half. Its action fetches the cluster's
 * configurations through the endpoint made from the host flag, then chooses the output by the
 * output setting and by the count. JSON prints every configuration with its key masked. Otherwise
 * several configurations give one column table, a single one the labelled detail table, and none a
 * message.
 */
#include "base/inert.h"
#include "model/model.h"
#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "plugin/resources/operations.h"
#include "sdk/rest/shown_url.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace cmdlist {

namespace {

// One row per configuration, the values as received; a line break or other
// control in one is shown as an escape, so no value can make a row of its own.
void printColumnTable(terminal::UI& ui, const model::ObsConfigs& configs) {
  // The headers are translated one by one and, unlike the detail table's labels, carry no colon or
  // colour.
  std::unique_ptr<terminal::Table> table =
      ui.Table({i18n::Translate("Instance name"), i18n::Translate("Instance ID"), i18n::Translate("CRN"),
                i18n::Translate("Agent Namespace"), i18n::Translate("Private Endpoint"),
                i18n::Translate("Discovered Agent")});
  for (const model::ObsConfig& c : configs) {
    table->Add({inert::OneLine(c.InstanceName), inert::OneLine(c.InstanceID), inert::OneLine(c.Crn),
                inert::OneLine(c.AgentNamespace), c.PrivateEndpoint ? "true" : "false",
                c.DiscoveredAgent ? "true" : "false"});
  }
  table->Print();
}

base::Err listConfig(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  trace::TraceLogger().Println(">>listConfig()");
  std::string serviceType(leaf::ServiceType(service));
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", models::SharedTexts().ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  trace::TraceLogger().Printf("cluster=%s \n", cluster.value());
  // Decided before the first Say, so in JSON mode the progress message already goes to standard
  // error and standard output keeps only the JSON.
  const bool json = leaf::UseJSONOutput(deps);
  deps.ui->Say(i18n::Translate("Listing configurations...\n"));
  std::string host = ctx.String("host");
  // The value as typed, its password masked like every other credential.
  trace::TraceLogger().Print(rest::DisplayURL(host));
  auto [configs, err] = deps.endpoint(host)->ListConfig(serviceType, cluster.value());
  if (err) return err;
  // OK is printed only after a successful call and before any result.
  deps.ui->Ok();
  if (json) {
    leaf::PrintJSON(*deps.ui, configs);
  } else if (configs.size() > 1) {
    printColumnTable(*deps.ui, configs);
  } else if (configs.size() == 1) {
    leaf::PrintDetailTable(*deps.ui, configs.front());
  } else {
    deps.ui->Say(i18n::Translate("No configurations were found."));
  }
  return {};
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c = leaf::Make("list", "List existing LogDNA logging configurations for a cluster.",
                              "List existing Sysdig monitoring configurations for a cluster.", service,
                              {f.RequiredClusterFlag, f.HostFlag}, listConfig, deps);
  c.Aliases = {"ls"};
  return c;
}

}  // namespace cmdlist
