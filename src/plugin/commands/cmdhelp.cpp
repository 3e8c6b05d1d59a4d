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
  if (!ctx.Args().empty()) return cli::ShowCommandHelp(ctx, ctx.Args().front());
  const cli::App& app = ctx.Application();
  if (app.Parent == nullptr) return cli::ShowAppPage(app, app.Out());
  return cli::ShowGroupPage(app, app.Out());
}

void installStyle() {
  cli::HelpStyle style;
  style.text = [](std::string_view id, const base::TemplateData& data) { return i18n::Translate(id, data); };
  style.sortCategories = sortCategories;
  style.sortCommands = sortCommands;
  cli::InstallHelpStyle(std::move(style));
}

// Created on first use, together with the installation of the page style.
const cli::Command& helpCommand() {
  static const cli::Command help = [] {
    installStyle();
    cli::Command c;
    c.Name = "help";
    c.Aliases = {"h"};
    c.Hidden = true;
    c.Description = i18n::Translate("Show help");
    c.Action = helpAction;
    return c;
  }();
  return help;
}

}  // namespace

std::vector<cli::Command> Register(std::vector<cli::Command> cmds) {
  if (cmds.empty()) return cmds;
  for (cli::Command& c : cmds) c.Subcommands = Register(std::move(c.Subcommands));
  cmds.push_back(helpCommand());
  return cmds;
}

std::vector<std::string> sortCategories(std::vector<std::string> categories) {
  std::vector<std::string> out;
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
