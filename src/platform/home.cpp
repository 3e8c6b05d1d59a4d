#include "platform/home.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#include <cerrno>

#include <vector>
#endif

#include "platform/env.h"

namespace platform {

std::string WindowsHomeDir(const EnvLookup& env) {
  std::string home = env("HOMEDRIVE").value_or("") + env("HOMEPATH").value_or("");
  if (home.empty()) home = env("USERPROFILE").value_or("");
  return home;
}

std::string UserDatabaseHomeDir() {
#ifdef _WIN32
  return std::string();
#else
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 4096);
  // The entry may need more room than the system suggests; the growth is
  // bounded so that a broken user database cannot exhaust memory.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct passwd pw;
    struct passwd* found = nullptr;
    int rc = ::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found);
    if (rc == ERANGE) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::string();
    return std::string(found->pw_dir);
  }
  return std::string();
#endif
}

std::string UserHomeDir(const EnvLookup& env) {
#ifdef _WIN32
  return WindowsHomeDir(env);
#else
  std::string home = env("HOME").value_or("");
  return home.empty() ? UserDatabaseHomeDir() : home;
#endif
}

std::string UserHomeDir() {
  return UserHomeDir(&LookupEnv);
}

}  // namespace platform
