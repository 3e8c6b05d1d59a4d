#include "platform/home.h"

#include <pwd.h>
#include <unistd.h>
#include <cerrno>

#include <vector>

namespace platform {

std::string UserDatabaseHomeDir() {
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
}

std::string UserHomeDir(const EnvLookup& env) {
  std::string home = env("HOME").value_or("");
  return home.empty() ? UserDatabaseHomeDir() : home;
}

}  // namespace platform
