// The group commands: no flags and no action; the framework shows their
// subcommands when they are run without one.
#include "plugin/commands/cmdhelp.h"
#include "plugin/commands/commands.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"

using i18n::Translate;

namespace flavour {
bool IsMonitoring(const std::string& category) {
  return category == models::SharedTexts().MonitoringCategory;
}
}  // namespace flavour

namespace {

cli::Command group(const char* name, std::string description, const std::string& category,
                   std::vector<cli::Command> children) {
  cli::Command c;
  c.Name = name;
  c.Description = std::move(description);
  c.Category = category;
  c.Subcommands = std::move(children);
  return c;
}

}  // namespace

namespace cmdenable {
cli::Command SubcommandRegister(const std::string& category) {
  return group("enable", Translate("Enable configuration for the public or private observability endpoint."),
               category, {cmdprivate::RegisterCommand(category), cmdpublic::RegisterCommand(category)});
}
}  // namespace cmdenable

namespace {
std::vector<cli::Command> configChildren(const std::string& category) {
  return {cmdenable::SubcommandRegister(category), cmdcreate::RegisterCommand(category),
          cmdshow::RegisterCommand(category),      cmdlist::RegisterCommand(category),
          cmddelete::RegisterCommand(category),    cmdreplace::RegisterCommand(category)};
}
}  // namespace

namespace cmdlogconfig {
cli::Command SubcommandRegister() {
  const std::string& category = models::SharedTexts().LoggingCategory;
  return group("config", Translate("Configure logging for the specified cluster."), category,
               configChildren(category));
}
}  // namespace cmdlogconfig

namespace cmdmonconfig {
cli::Command SubcommandRegister() {
  const std::string& category = models::SharedTexts().MonitoringCategory;
  return group("config", Translate("Create a Sysdig monitoring configuration for a cluster."), category,
               configChildren(category));
}
}  // namespace cmdmonconfig

namespace cmdlogagent {
cli::Command SubcommandRegister() {
  const std::string& category = models::SharedTexts().LoggingCategory;
  return group("agent", Translate("Configure logging for the specified agent."), category,
               {cmddiscover::RegisterCommand(category)});
}
}  // namespace cmdlogagent

namespace cmdmonagent {
cli::Command SubcommandRegister() {
  const std::string& category = models::SharedTexts().MonitoringCategory;
  return group("agent", Translate("Configure monitoring for the specified agent."), category,
               {cmddiscover::RegisterCommand(category)});
}
}  // namespace cmdmonagent

namespace cmdlogging {
cli::Command RegisterCommand() {
  return group("logging", Translate("Manage LogDNA logging configurations for a cluster."),
               models::SharedTexts().LoggingCategory,
               {cmdlogconfig::SubcommandRegister(), cmdlogagent::SubcommandRegister()});
}
}  // namespace cmdlogging

namespace cmdmonitoring {
cli::Command RegisterCommand() {
  return group("monitoring", Translate("Manage Sysdig monitoring configurations for a cluster."),
               models::SharedTexts().MonitoringCategory,
               {cmdmonconfig::SubcommandRegister(), cmdmonagent::SubcommandRegister()});
}
}  // namespace cmdmonitoring

namespace registration {
std::vector<cli::Command> CLICommands() {
  return cmdhelp::Register({cmdlogging::RegisterCommand(), cmdmonitoring::RegisterCommand()});
}
}  // namespace registration
