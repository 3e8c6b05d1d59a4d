/*
 * Turns the command tree into the host's definitions. The tree is prepared without a context, so
 * stage markers stay in the categories. It is then walked depth first: each leaf becomes a command
 * under its namespace path, and each group becomes a namespace recorded after its children. A root
 * namespace with a translated description is added last.
 */
#include "plugin/metadata.h"

#include "plugin/commands/prep.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/names.h"

namespace metadata {

namespace {

plugin::OptionalList aliases(const cli::Command& c) {
  // No aliases gives nullopt rather than an empty list.
  if (c.Aliases.empty()) return std::nullopt;
  return c.Aliases;
}

void getPluginCommandDefinition(const std::string& given, const std::vector<cli::Command>& cmds,
                                std::vector<plugin::Namespace>& namespaces,
                                std::vector<plugin::Command>& commands) {
  // The empty path marks the top level, which sits directly under kNamespace.
  const std::string path = given.empty() ? std::string(plugin::kNamespace) : given;
  for (const cli::Command& c : cmds) {
    if (c.Subcommands.empty()) {
      commands.push_back(convertToPluginCommand(path, c));
      continue;
    }
    // A group's namespace is the parent path plus its name, joined by a blank.
    std::string groupPath = path + " " + c.Name;
    getPluginCommandDefinition(groupPath, c.Subcommands, namespaces, commands);
    plugin::Namespace ns;
    ns.Name = groupPath;
    ns.Description = c.Description;
    ns.Aliases = aliases(c);
    namespaces.push_back(std::move(ns));
  }
}

}  // namespace

plugin::Command convertToPluginCommand(const std::string& path, const cli::Command& cmd) {
  plugin::Command out;
  for (const cli::FlagPtr& f : cmd.Flags) {
    plugin::Flag pf;
    pf.Name = f->GetName();
    pf.Description = f->GetUsage();
    // Only the framework's own boolean takes no value in the host's view.
    pf.HasValue = f->TakesValue() || f->Extended;
    out.Flags.push_back(std::move(pf));
  }
  // The stage is read from the category marker, which is still present because the tree was
  // prepared without a context.
  out.Stage = prep::StageOf(cmd);
  out.Namespace = path;
  out.Name = cmd.Name;
  out.Aliases = aliases(cmd);
  out.Description = cmd.Description;
  out.Usage = cmd.UsageLine();
  return out;
}

std::pair<std::vector<plugin::Namespace>, std::vector<plugin::Command>> GetPluginCommandDefinition(
    std::vector<cli::Command> cmds) {
  std::vector<cli::Command> prepared = prep::CLICommands(nullptr, std::move(cmds));
  std::vector<plugin::Namespace> namespaces;
  std::vector<plugin::Command> commands;
  getPluginCommandDefinition("", prepared, namespaces, commands);
  plugin::Namespace root;
  root.Name = plugin::kNamespace;
  root.Description = i18n::Translate(
      "Manage logging and monitoring configurations for Nimbra Cloud Kubernetes Service clusters.");
  // The root gets an empty list rather than nullopt, unlike groups and commands without aliases.
  root.Aliases = std::vector<std::string>{};
  namespaces.push_back(std::move(root));
  return {std::move(namespaces), std::move(commands)};
}

}  // namespace metadata
