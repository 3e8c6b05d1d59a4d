/*
 * Builds the discover leaf for either half. Its action requires only the cluster; the instance is
 * read but optional, and is passed to the API as typed. It then asks the endpoint made from the
 * host flag to discover the agent, and prints OK on success.
 */
#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "plugin/resources/operations.h"
#include "sdk/rest/shown_url.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace cmddiscover {

namespace {

base::Err discoverAgent(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  trace::TraceLogger().Println(">>discoverAgent()");
  std::string serviceType(leaf::ServiceType(service));
  // Only the cluster is required here, unlike ReadClusterAndInstance, which also insists on an
  // instance.
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", models::SharedTexts().ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  std::string instance = ctx.String("instance");
  std::string host = ctx.String("host");
  trace::TraceLogger().Printf("serviceType=%s, cluster=%s, instance=%s \n", serviceType, cluster.value(),
                              instance);
  deps.ui->Say(i18n::Translate("Discovering configuration..."));
  // The value as typed, its password masked like every other credential.
  trace::TraceLogger().Print(rest::DisplayURL(host));
  if (base::Err err = deps.endpoint(host)->DiscoverAgent(serviceType, cluster.value(), instance)) return err;
  deps.ui->Ok();
  return {};
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  // Both halves list the LogDNA instance flag, so the monitoring discover takes the same optional
  // instance flag as the logging one.
  cli::Command c = leaf::Make("discover", "Discover an existing LogDNA logging agent of a cluster.",
                              "Discover an existing Sysdig monitoring agent of a cluster.", service,
                              {f.RequiredClusterFlag, f.LogDNAInstanceFlag, f.HostFlag}, discoverAgent, deps);
  return c;
}

}  // namespace cmddiscover
