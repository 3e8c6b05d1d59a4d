// Help pages of the framework: the command page, the group page (a nested
// level, or the top level after an unknown command) and the application page
// (the top level). The headings, the category order and the command order
// can be replaced, so that a program shows its own language and order.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/template.h"
#include "cli/app.h"

namespace cli {

struct HelpStyle {
  // Translates a heading or message id; placeholders come in the data.
  std::function<std::string(std::string_view, const base::TemplateData&)> text;
  // Orders the category names of a listing.
  std::function<std::vector<std::string>(std::vector<std::string>)> sortCategories;
  // Orders the commands of one listing.
  std::function<void(std::vector<const Command*>&)> sortCommands;
};

// Installs the style; a style with empty members keeps the defaults there.
void InstallHelpStyle(HelpStyle style);
void ResetHelpStyleForTest();

base::Err ShowAppPage(const App& app, std::ostream& out);
base::Err ShowGroupPage(const App& app, std::ostream& out);
base::Err ShowCommandPage(const Command& cmd, std::ostream& out);

// The help lookup of a level: the command page of the named command of the
// context's level; an empty name shows the level's group page. A name the
// level does not have goes to its command-not-found handler.
base::Err ShowCommandHelp(Context& ctx, const std::string& name);

// The framework's default orders.
std::vector<std::string> DefaultSortCategories(std::vector<std::string> names);
void DefaultSortCommands(std::vector<const Command*>& cmds);

}  // namespace cli
