#include "plugin/commands/leaf.h"

#include <thread>

#include "plugin/commands/cliutils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"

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

base::Err NotAvailable(const std::string& action) {
  return base::NewError("The " + action + " operation is not available in this version of the plug-in yet.");
}

}  // namespace leaf
