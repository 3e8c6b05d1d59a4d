#include "platform/home.h"

#include "platform/env.h"

namespace platform {

std::string WindowsHomeDir(const EnvLookup& env) {
  std::string home = env("HOMEDRIVE").value_or("") + env("HOMEPATH").value_or("");
  if (home.empty()) home = env("USERPROFILE").value_or("");
  return home;
}

std::string UserHomeDir() {
  return UserHomeDir(&LookupEnv);
}

}  // namespace platform
