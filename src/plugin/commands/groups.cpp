// The group commands: no flags and no action; the framework shows their
// subcommands when they are run without one.
#include <utility>
#include <vector>

#include "plugin/commands/cmdhelp.h"
#include "plugin/commands/commands.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"

using i18n::Translate;
using leaf::Service;

namespace {

// The children moved into one list: a braced list holds its elements as
// constants, so each subtree would be copied whole once per level.
template <class... Commands>
std::vector<cli::Command> commandList(Commands&&... children) {
  // Reserving one slot per child keeps the pushes from reallocating, which would move the earlier
  // subtrees again.
  std::vector<cli::Command> out;
  out.reserve(sizeof...(children));
  (out.push_back(std::forward<Commands>(children)), ...);
  return out;
}

// A group takes its half's category so help sorts it with that half; it gets no Flags and no
// Action.
cli::Command group(const char* name, std::string description, Service service,
                   std::vector<cli::Command> children) {
  cli::Command c;
  c.Name = name;
  c.Description = std::move(description);
  c.Category = leaf::Category(service);
  c.Subcommands = std::move(children);
  return c;
}

}  // namespace

namespace cmdenable {
// The two endpoint switches sit under enable, private first and then public.
cli::Command SubcommandRegister(Service service, const leaf::DepsPtr& deps) {
  return group(
      "enable", Translate("Enable configuration for the public or private observability endpoint."), service,
      commandList(cmdprivate::RegisterCommand(service, deps), cmdpublic::RegisterCommand(service, deps)));
}
}  // namespace cmdenable

namespace {
// Both halves get the same six children in the same order; only the half passed in changes each
// leaf's description and flags.
std::vector<cli::Command> configChildren(Service service, const leaf::DepsPtr& deps) {
  return commandList(cmdenable::SubcommandRegister(service, deps), cmdcreate::RegisterCommand(service, deps),
                     cmdshow::RegisterCommand(service, deps), cmdlist::RegisterCommand(service, deps),
                     cmddelete::RegisterCommand(service, deps), cmdreplace::RegisterCommand(service, deps));
}
}  // namespace

namespace cmdlogconfig {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps) {
  return group("config", Translate("Configure logging for the specified cluster."), Service::Logging,
               configChildren(Service::Logging, deps));
}
}  // namespace cmdlogconfig

namespace cmdmonconfig {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps) {
  return group("config", Translate("Create a Sysdig monitoring configuration for a cluster."),
               Service::Monitoring, configChildren(Service::Monitoring, deps));
}
}  // namespace cmdmonconfig

namespace cmdlogagent {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps) {
  return group("agent", Translate("Configure logging for the specified agent."), Service::Logging,
               commandList(cmddiscover::RegisterCommand(Service::Logging, deps)));
}
}  // namespace cmdlogagent

namespace cmdmonagent {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps) {
  return group("agent", Translate("Configure monitoring for the specified agent."), Service::Monitoring,
               commandList(cmddiscover::RegisterCommand(Service::Monitoring, deps)));
}
}  // namespace cmdmonagent

namespace cmdlogging {
// The logging group holds config, then agent; the monitoring group below has the same shape.
cli::Command RegisterCommand(const leaf::DepsPtr& deps) {
  return group("logging", Translate("Manage LogDNA logging configurations for a cluster."), Service::Logging,
               commandList(cmdlogconfig::SubcommandRegister(deps), cmdlogagent::SubcommandRegister(deps)));
}
}  // namespace cmdlogging

namespace cmdmonitoring {
cli::Command RegisterCommand(const leaf::DepsPtr& deps) {
  return group("monitoring", Translate("Manage Sysdig monitoring configurations for a cluster."),
               Service::Monitoring,
               commandList(cmdmonconfig::SubcommandRegister(deps), cmdmonagent::SubcommandRegister(deps)));
}
}  // namespace cmdmonitoring

namespace registration {
std::vector<cli::Command> CLICommands(leaf::DepsPtr deps) {
  // Null deps become the system ones once here, so every leaf built below shares this one Deps
  // instead of Make building one per leaf.
  if (!deps) deps = std::make_shared<const leaf::Deps>(leaf::SystemDeps());
  // The help commands are added after the whole tree is built, so Register reaches every non-empty
  // list at every level.
  return cmdhelp::Register(
      commandList(cmdlogging::RegisterCommand(deps), cmdmonitoring::RegisterCommand(deps)));
}
}  // namespace registration
