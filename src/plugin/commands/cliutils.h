// Utilities every command action uses: reading a required flag, building an
// incorrect-usage error that can print the command's help, tidying a value
// for display, and asking for confirmation.
#pragma once

#include <string>

#include "base/error.h"
#include "cli/app.h"
#include "sdk/terminal/ui.h"

namespace cliutils {

using UsageError = cli::UsageError;

// The value of the string flag with blanks trimmed at both ends. A missing or
// empty value is a usage error naming the flag and its description.
base::Result<std::string> GetRequiredFlagString(const cli::Context& ctx, const std::string& name,
                                                const std::string& description);

// "Incorrect usage." and the detail; its printer shows the current command's page.
base::Err IncorrectUsageError(const cli::Context& ctx, const std::string& detail);

// Asks a yes/no question (default no) through the terminal UI; nothing on
// yes, "Operation cancelled" on no, on a failed read and at the end of input.
base::Err ConfirmOperation(terminal::UI& ui, const std::string& question);

// A reply value as a detail table shows it: "-" for an empty text; otherwise
// blanks removed at both ends, then tabs at the start, and made inert as one
// line (a line break inside shows as \n).
std::string GetDisplayParameter(const std::string& value);

}  // namespace cliutils
