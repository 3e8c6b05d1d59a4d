// The host's command definitions, made from the same command tree that runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "sdk/plugin/metadata.h"

namespace metadata {

// The namespaces (depth first, every group after the groups nested in it,
// the root "sv" last) and the leaf commands in the order of the walk.
std::pair<std::vector<plugin::Namespace>, std::vector<plugin::Command>> GetPluginCommandDefinition(
    std::vector<cli::Command> cmds);

plugin::Command convertToPluginCommand(const std::string& path, const cli::Command& cmd);

}  // namespace metadata
