// Builders of the command tree. Every leaf builder is called twice, for the
// logging and the monitoring half, and picks its description and its flavour
// of flags from the half it is given. The dependencies reach every action;
// null gives the system ones (a tree that is only described, never run).
#pragma once

#include <vector>

#include "cli/command.h"
#include "plugin/commands/leaf.h"

namespace cmdcreate {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmddiscover {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmdlist {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmdshow {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmddelete {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmdreplace {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmdprivate {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmdpublic {
cli::Command RegisterCommand(leaf::Service service, const leaf::DepsPtr& deps);
}

namespace cmdenable {
cli::Command SubcommandRegister(leaf::Service service, const leaf::DepsPtr& deps);
}
namespace cmdlogconfig {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps);
}
namespace cmdmonconfig {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps);
}
namespace cmdlogagent {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps);
}
namespace cmdmonagent {
cli::Command SubcommandRegister(const leaf::DepsPtr& deps);
}
namespace cmdlogging {
cli::Command RegisterCommand(const leaf::DepsPtr& deps);
}
namespace cmdmonitoring {
cli::Command RegisterCommand(const leaf::DepsPtr& deps);
}

namespace registration {
// The top-level command list with the help commands added; every action
// works with deps (the system ones when null).
std::vector<cli::Command> CLICommands(leaf::DepsPtr deps = nullptr);
}  // namespace registration
