// Assembly of a leaf command, shared by the leaf builders.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "cli/command.h"

namespace leaf {

// A leaf with the logging or the monitoring description by its category.
cli::Command Make(const char* name, const char* loggingDescription, const char* monitoringDescription,
                  const std::string& category, std::vector<cli::FlagPtr> flags, cli::ActionFunc action);

// The flavour-dependent definitions: the required instance flag and the key
// flag of the logging (LogDNA) or the monitoring (Sysdig) half.
cli::FlagPtr RequiredInstanceFlag(const std::string& category);
cli::FlagPtr KeyFlag(const std::string& category);

struct Target {
  std::string cluster;
  std::string instance;
};

// The opening of the actions on one configuration: the required cluster,
// then the required instance; the first usage error is returned.
base::Result<Target> ReadClusterAndInstance(const cli::Context& ctx);

// The error of an action whose service call is not built yet.
base::Err NotAvailable(const std::string& action);

}  // namespace leaf
