// The process entry and the start protocol with the host.
#pragma once

#include <string>
#include <vector>

namespace entry {

// The process arguments, the program name first.
int Main(std::vector<std::string> args);

}  // namespace entry
