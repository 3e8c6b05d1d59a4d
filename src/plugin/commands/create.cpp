/*
 * Builds the create leaf for either half. Its action reads the required cluster and instance, then
 * the half's key through leaf::ReadKey, which can take it from the UI's input, and asks the
 * endpoint made from the host flag to create the configuration. It prints OK only when that call
 * succeeds. The trace shows the key only masked, and the host only through rest::DisplayURL.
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

namespace cmdcreate {

namespace {

// Order matters: a missing cluster or instance returns before ReadKey runs, so a usage error never
// uses up a key line waiting on standard input.
base::Err createConfig(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  trace::TraceLogger().Println(">>createConfig()");
  std::string serviceType(leaf::ServiceType(service));
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  const auto& [cluster, instance] = target.value();
  auto readKey = leaf::ReadKey(ctx, deps, service);
  if (!readKey.ok()) return readKey.error();
  const std::string& key = readKey.value();
  bool privateEndpoint = ctx.Bool("private-endpoint");
  std::string host = ctx.String("host");
  trace::TraceLogger().Printf(
      "serviceType=%s, cluster=%s, ingestionKey=%s  instance=%s privateEndpoint=%s \n", serviceType, cluster,
      leaf::MaskedKey(key), instance, privateEndpoint ? "true" : "false");
  deps.ui->Say(i18n::Translate("Creating configuration..."));
  // The value as typed, its password masked like every other credential.
  trace::TraceLogger().Print(rest::DisplayURL(host));
  // An endpoint error is returned as is and the OK line is skipped; a new endpoint is made for
  // each call from the host flag's value.
  if (base::Err err = deps.endpoint(host)->CreateConfig(serviceType, cluster, key, instance, privateEndpoint))
    return err;
  deps.ui->Ok();
  return {};
}

}  // namespace

// The instance and key flags follow the half, e.g. Monitoring gives the Sysdig instance and
// access-key flags and logging the LogDNA ones.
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
