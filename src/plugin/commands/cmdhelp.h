// The plug-in's own help: a hidden help command at the end of every command
// list, and the page style (translated headings, the category order of the
// two halves, the framework's command order).
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cmdhelp {

// Installs the page style in the framework: headings through the plug-in's
// translation, and the orders below.
void InstallStyle();

// Adds a help command to every non-empty command list, recursively.
std::vector<cli::Command> Register(std::vector<cli::Command> cmds);

// Logging first, then monitoring (by their current names), then the rest by
// the framework's order.
std::vector<std::string> sortCategories(std::vector<std::string> categories);
void sortCommands(std::vector<const cli::Command*>& cmds);

}  // namespace cmdhelp
