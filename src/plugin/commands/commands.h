// Builders of the command tree. Every leaf builder is called twice, with the
// logging and the monitoring category, and picks its description and its
// flavour of flags from the category it is given.
#pragma once

#include <string>

#include "cli/command.h"

namespace cmdcreate {
cli::Command RegisterCommand(const std::string& category);
}
namespace cmddiscover {
cli::Command RegisterCommand(const std::string& category);
}
namespace cmdlist {
cli::Command RegisterCommand(const std::string& category);
}
namespace cmdshow {
cli::Command RegisterCommand(const std::string& category);
}
namespace cmddelete {
cli::Command RegisterCommand(const std::string& category);
}
namespace cmdreplace {
cli::Command RegisterCommand(const std::string& category);
}
namespace cmdprivate {
cli::Command RegisterCommand(const std::string& category);
}
namespace cmdpublic {
cli::Command RegisterCommand(const std::string& category);
}

namespace cmdenable {
cli::Command SubcommandRegister(const std::string& category);
}
namespace cmdlogconfig {
cli::Command SubcommandRegister();
}
namespace cmdmonconfig {
cli::Command SubcommandRegister();
}
namespace cmdlogagent {
cli::Command SubcommandRegister();
}
namespace cmdmonagent {
cli::Command SubcommandRegister();
}
namespace cmdlogging {
cli::Command RegisterCommand();
}
namespace cmdmonitoring {
cli::Command RegisterCommand();
}

namespace flavour {
// Whether the category selects the monitoring flavour: it equals the current
// monitoring category byte for byte.
bool IsMonitoring(const std::string& category);
}  // namespace flavour

namespace registration {
// The top-level command list with the help commands added.
std::vector<cli::Command> CLICommands();
}  // namespace registration
