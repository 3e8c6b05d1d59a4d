#include "platform/home.h"

namespace platform {

// Windows keeps no home directory in a user database that a program reads;
// the environment names it (WindowsHomeDir).
std::string UserDatabaseHomeDir() {
  return std::string();
}

std::string UserHomeDir(const EnvLookup& env) {
  return WindowsHomeDir(env);
}

}  // namespace platform
