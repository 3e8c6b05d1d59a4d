// The process entry and the start protocol with the host.
#pragma once

namespace entry {

int Main(int argc, char** argv);

}  // namespace entry
