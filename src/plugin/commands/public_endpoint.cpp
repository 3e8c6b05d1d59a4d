#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"
#include "plugin/resources/operations.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace cmdpublic {

namespace {

base::Err enablePublicEndpoint(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  trace::TraceLogger().Println(">>enablePublicEndpoint()");
  std::string serviceType(leaf::ServiceType(service));
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  const auto& [cluster, instance] = target.value();
  std::string question = leaf::Question(
      "Do you want to use the public endpoint for the service instance: {{.Instance}} on cluster: "
      "{{.Cluster}}?",
      {{"Instance", instance}, {"Cluster", cluster}});
  if (base::Err err = leaf::ConfirmUnlessForced(ctx, deps, question)) return err;
  trace::TraceLogger().Printf("Using public-endpoint for serviceType=%s, cluster=%s instance=%s \n",
                              serviceType, cluster, instance);
  if (base::Err err = deps.endpoint(ctx.String("host"))->EnableConfig(serviceType, cluster, instance, false))
    return err;
  deps.ui->Ok();
  return {};
}

}  // namespace

cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("public-endpoint", "Use the LogDNA public endpoint for sending log data.",
                 "Use the Sysdig public endpoint for sending metrics data.", service,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag, f.ForceFlag},
                 enablePublicEndpoint, deps);
  return c;
}

}  // namespace cmdpublic
