/*
 * Builds the delete leaf for either half. Its action reads the cluster and instance, asks for
 * confirmation unless the force flag is given, then calls DeleteConfig on the endpoint made from
 * the host flag. When the reply carries a message, a two-row table of message and level is printed
 * before the OK line.
 */
#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "plugin/resources/operations.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace cmddelete {

namespace {

base::Err deleteConfig(cli::Context& ctx, const leaf::Deps& deps, leaf::Service service) {
  trace::TraceLogger().Println(">>deleteConfig()");
  std::string serviceType(leaf::ServiceType(service));
  auto target = leaf::ReadClusterAndInstance(ctx);
  if (!target.ok()) return target.error();
  const auto& [cluster, instance] = target.value();
  // The cluster and instance are passed as names, so leaf::Question makes them one line and
  // colours them before translation places them in the text.
  std::string question = leaf::Question(
      "When you run this command, the configuration for the service instance: {{.Instance}} is deleted from "
      "cluster: {{.Cluster}}?",
      {{"Instance", instance}, {"Cluster", cluster}});
  // A refused confirmation ends the action with its error before any API call is made.
  if (base::Err err = leaf::ConfirmUnlessForced(ctx, deps, question)) return err;
  trace::TraceLogger().Printf("serviceType=%s, cluster=%s instance=%s \n", serviceType, cluster, instance);
  auto [reply, err] = deps.endpoint(ctx.String("host"))->DeleteConfig(serviceType, cluster, instance);
  if (err) return err;
  // An empty message leaves out the whole table, level included; the level row shows whatever
  // GetDisplayParameter makes of an empty value.
  if (!reply.Message.empty()) {
    std::unique_ptr<terminal::Table> table = deps.ui->Table({"", ""});
    table->Add({leaf::Label("Message"), cliutils::GetDisplayParameter(reply.Message)});
    table->Add({leaf::Label("Level"), cliutils::GetDisplayParameter(reply.Level)});
    table->Print();
  }
  deps.ui->Ok();
  return {};
}

}  // namespace

// ForceFlag is what ConfirmUnlessForced reads as "force"; without it in this list the question
// could not be skipped.
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps) {
  const models::Flags& f = models::SharedFlags();
  cli::Command c =
      leaf::Make("delete", "Delete a LogDNA logging configuration from a cluster.",
                 "Delete a Sysdig monitoring configuration from a cluster.", service,
                 {f.RequiredClusterFlag, leaf::RequiredInstanceFlag(service), f.HostFlag, f.ForceFlag},
                 deleteConfig, deps);
  return c;
}

}  // namespace cmddelete
