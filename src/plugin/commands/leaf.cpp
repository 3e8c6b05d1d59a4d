#include "plugin/commands/leaf.h"

#include <thread>

#include "model/model.h"
#include "plugin/commands/cliutils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "sdk/trace/trace.h"

namespace leaf {

std::string_view ServiceType(Service service) {
  return service == Service::Monitoring ? "monitoring" : "logging";
}

const std::string& Category(Service service) {
  const models::Texts& t = models::SharedTexts();
  return service == Service::Monitoring ? t.MonitoringCategory : t.LoggingCategory;
}

Deps SystemDeps() {
  Deps d;
  d.now = [] { return std::chrono::system_clock::now(); };
  d.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
  return d;
}

cli::Command Make(const char* name, const char* loggingDescription, const char* monitoringDescription,
                  Service service, std::vector<cli::FlagPtr> flags, Action action, const DepsPtr& deps) {
  cli::Command c;
  c.Name = name;
  c.Description =
      i18n::Translate(service == Service::Monitoring ? monitoringDescription : loggingDescription);
  c.Category = Category(service);
  c.Flags = std::move(flags);
  DepsPtr d = deps ? deps : std::make_shared<const Deps>(SystemDeps());
  c.Action = [d, service, action = std::move(action)](cli::Context& ctx) { return action(ctx, *d, service); };
  return c;
}

cli::FlagPtr RequiredInstanceFlag(Service service) {
  const models::Flags& f = models::SharedFlags();
  return service == Service::Monitoring ? f.RequiredSysdigInstanceFlag : f.RequiredLogDNAInstanceFlag;
}

cli::FlagPtr KeyFlag(Service service) {
  const models::Flags& f = models::SharedFlags();
  return service == Service::Monitoring ? f.SysdigAccessKeyFlag : f.LogDNAIngestionKeyFlag;
}

base::Result<Target> ReadClusterAndInstance(const cli::Context& ctx) {
  const models::Texts& t = models::SharedTexts();
  auto cluster = cliutils::GetRequiredFlagString(ctx, "cluster", t.ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  auto instance = cliutils::GetRequiredFlagString(ctx, "instance", t.InstanceDescription);
  if (!instance.ok()) return instance.error();
  return Target{cluster.value(), instance.value()};
}

std::string MaskedKey(const std::string& key) {
  return key.empty() ? std::string() : std::string(trace::MaskText);
}

std::string Question(std::string_view id, const base::TemplateData& names) {
  base::TemplateData coloured;
  for (const auto& [name, value] : names) coloured.emplace(name, terminal::EntityNameColor(value));
  return i18n::Translate(id, coloured);
}

base::Err ConfirmUnlessForced(const cli::Context& ctx, const Deps& deps, const std::string& question) {
  if (ctx.Bool("force")) return {};
  return cliutils::ConfirmOperation(*deps.ui, question);
}

std::string Label(const char* id) {
  return terminal::EntityNameColor(i18n::Translate(id) + ":");
}

void PrintDetailTable(terminal::UI& ui, const model::ObsConfig& config) {
  std::unique_ptr<terminal::Table> table = ui.Table({"", ""});
  table->Add({Label("Instance name"), cliutils::GetDisplayParameter(config.InstanceName)});
  table->Add({Label("Instance ID"), cliutils::GetDisplayParameter(config.InstanceID)});
  table->Add({Label("CRN"), cliutils::GetDisplayParameter(config.Crn)});
  table->Add({Label("Agent Namespace"), cliutils::GetDisplayParameter(config.AgentNamespace)});
  table->Add({Label("Private Endpoint"), config.PrivateEndpoint ? "true" : "false"});
  table->Add({Label("Discovered Agent"), config.DiscoveredAgent ? "true" : "false"});
  table->Print();
}

}  // namespace leaf
