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

// The error of an action whose service call is not built yet.
base::Err NotAvailable(const std::string& action);

}  // namespace leaf
