// Turns the registered command tree into the one that runs and that the
// metadata describes: stage labels in front of descriptions, a generated
// usage line in every leaf (made when it is shown), and the top-level order.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/flag.h"

namespace plugin {
class PluginContext;
}

namespace prep {

// With a context, stage markers in categories become labels in front of the
// descriptions; without one, descriptions and categories stay as registered.
std::vector<cli::Command> CLICommands(plugin::PluginContext* ctx, std::vector<cli::Command> cmds);

// The stage word of a "::word::" category prefix, removing the prefix; empty
// when the category has none.
std::string removeStagePrefix(cli::Command& cmd);
// The same stage word, leaving the command as it is.
std::string StageOf(const cli::Command& cmd);
void annotateDescription(cli::Command& cmd);
// Writes the usage line into a leaf whose Usage is empty.
void usageDecorator(cli::Command& cmd, const std::vector<std::string>& groupPath);
// The usage line of a leaf under the group path.
std::string usageLine(const cli::Command& cmd, const std::vector<std::string>& groupPath);

std::string formatFlag(const cli::Flag& f);
void sortFlags(std::vector<cli::FlagPtr>& flags);

}  // namespace prep
