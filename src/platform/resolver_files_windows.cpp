#include "platform/resolver_files.h"

namespace platform {

// Names are looked up by the system's resolver service.
std::vector<std::string> ResolverFiles() {
  return {};
}

}  // namespace platform
