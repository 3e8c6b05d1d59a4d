/*
 * Sets up help for the command tree. InstallStyle routes help texts through translation and
 * installs the category and command orders. Register adds a copy of a hidden "help" command, alias
 * "h", to the top level and to every nonempty subcommand list, and its action picks the page from
 * its argument and the current level.
 */
#include "plugin/commands/cmdhelp.h"

#include <algorithm>

#include "cli/app.h"
#include "cli/help.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"

namespace cmdhelp {

namespace {

// At the top level the application page; inside a group the group's page;
// with an argument, the page of that command of the current level.
base::Err helpAction(cli::Context& ctx) {
  // An argument takes precedence over the level: "help list" shows the page of list among the
  // current commands.
  if (!ctx.Args().empty()) return cli::ShowCommandHelp(ctx, ctx.Args().front());
  const cli::App& app = ctx.Application();
  if (app.Parent == nullptr) return cli::ShowAppPage(app, app.Out());
  return cli::ShowGroupPage(app, app.Out());
}

}  // namespace

void InstallStyle() {
  cli::HelpStyle style;
  style.text = [](std::string_view id, const base::TemplateData& data) { return i18n::Translate(id, data); };
  style.sortCategories = sortCategories;
  style.sortCommands = sortCommands;
  cli::InstallHelpStyle(std::move(style));
}

namespace {

// Copies of one help command, described in the current language.
std::vector<cli::Command> addHelp(std::vector<cli::Command> cmds, const cli::Command& help) {
  // An empty list stays empty, so commands without subcommands get no help entry beneath them.
  if (cmds.empty()) return cmds;
  for (cli::Command& c : cmds) c.Subcommands = addHelp(std::move(c.Subcommands), help);
  cmds.push_back(help);
  return cmds;
}

}  // namespace

std::vector<cli::Command> Register(std::vector<cli::Command> cmds) {
  cli::Command help;
  help.Name = "help";
  help.Aliases = {"h"};
  help.Hidden = true;
  help.Description = i18n::Translate("Show help");
  help.Action = helpAction;
  return addHelp(std::move(cmds), help);
}

std::vector<std::string> sortCategories(std::vector<std::string> categories) {
  std::vector<std::string> out;
  // The logging and monitoring categories come first, in that order, when present, and the rest
  // follow in the default order. For [b, Monitoring, a], Monitoring leads and b and a follow as
  // the default sort places them.
  for (const std::string* fixed :
       {&models::SharedTexts().LoggingCategory, &models::SharedTexts().MonitoringCategory}) {
    auto it = std::find(categories.begin(), categories.end(), *fixed);
    if (it != categories.end()) {
      out.push_back(*it);
      categories.erase(it);
    }
  }
  std::vector<std::string> rest = cli::DefaultSortCategories(std::move(categories));
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

void sortCommands(std::vector<const cli::Command*>& cmds) {
  cli::DefaultSortCommands(cmds);
}

}  // namespace cmdhelp
