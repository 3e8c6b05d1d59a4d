// Commands of the command-line framework: leaves with flags and an action,
// and groups whose subcommands form a nested application.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/flag.h"

namespace cli {

class Context;
using ActionFunc = std::function<base::Err(Context&)>;

struct Command {
  std::string Name;
  std::string ShortName;  // shown on the command page when set
  std::vector<std::string> Aliases;
  std::string Description;  // one line, in listings and on the command's page
  std::string ArgsUsage;    // shown under the name on the command page when set
  std::string Category;
  std::string Usage;  // the usage line; when empty, MakeUsage makes it on demand
  std::function<std::string(const Command&)> MakeUsage;
  std::vector<FlagPtr> Flags;
  std::vector<Command> Subcommands;
  ActionFunc Action;
  bool Hidden = false;

  // The usage line: Usage when set, else the one MakeUsage makes, else empty.
  std::string UsageLine() const;
  // Name, then the short name, then the aliases.
  std::vector<std::string> Names() const;
  bool HasName(const std::string& name) const;
  std::vector<FlagPtr> VisibleFlags() const;
  // The flag of which name is one of the names, or null.
  FlagPtr FindFlag(const std::string& name) const;
};

// The framework's command order: names compared character by character,
// first on their lower-case forms, then on the characters themselves; a
// prefix sorts first.
bool CommandLess(const std::string& a, const std::string& b);

}  // namespace cli
