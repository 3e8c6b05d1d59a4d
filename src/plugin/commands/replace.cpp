/*
 * Registers the replace command, which replaces an instance's logging or monitoring configuration
 * on a cluster. The action reads the cluster and instance, then the key, then the optional new
 * instance. Unless forced, it asks a question chosen by what is being replaced. It then logs the
 * request with the key masked and calls ReplaceConfig on the endpoint for the host flag. Any
 * failure returns at once, so nothing is sent after an error.
 */
#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/models/models.h"
#include "plugin/resources/operations.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace cmdreplace {

namespace {

// The question for what is being replaced: the instance, else the key, else
// the configuration as a whole.
std::string question(const leaf::Target& target, const std::string& newInstance, const std::string& key) {
  // The new instance is checked first, so when both a new instance and a key are given, the
  // question mentions only the instance swap.
  if (!newInstance.empty()) {
    return leaf::Question(
        "When you run this command, the configuration for the service instance: {{.Instance}} will be "
        "replaced with the service instance: {{.NewInstance}} on cluster: {{.Cluster}}?",
        {{"Instance", target.instance}, {"NewInstance", newInstance}, {"Cluster", target.cluster}});
  }
  if (!key.empty()) {
    return leaf::Question(
        "When you run this command, the configuration for the service instance: {{.Instance}} on cluster: "
        "{{.Cluster}} will begin to use the new ingestion key provided?",
        {{"Instance", target.instance}, {"Cluster", target.cluster}});
  }
  return leaf::Question(
      "When you run this command, the configuration for the service instance: {{.Instance}} on cluster: "
      "{{.Cluster}} will be replaced?",
      {{"Instance", target.instance}, {"Cluster", target.cluster}});
}

base::Err replaceConfig(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  trace::TraceLogger().Println(">>replaceConfig()");
  std::string serviceType(leaf::ServiceType(service));
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  const auto& [cluster, instance] = target.value();
  // The key is read before the prompt, so a bad key fails without asking the user anything.
  auto readKey = leaf::ReadKey(ctx, deps, service);
  if (!readKey.ok()) return readKey.error();
  const std::string& key = readKey.value();
  std::string newInstance = ctx.String("new-instance");
  // A declined or failed confirmation returns its error before any request is made.
  if (base::Err err = leaf::ConfirmUnlessForced(ctx, deps, question(target.value(), newInstance, key)))
    return err;
  // The key is logged only in masked form.
  trace::TraceLogger().Printf("serviceType=%s, cluster=%s instance=%s new_instance=%s ingestionKey=%s \n",
                              serviceType, cluster, instance, newInstance, leaf::MaskedKey(key));
  // The endpoint is built from the host flag, which may be empty.
  if (base::Err err =
          deps.endpoint(ctx.String("host"))->ReplaceConfig(serviceType, cluster, instance, newInstance, key))
    return err;
  deps.ui->Ok();
  return {};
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
