#include "platform/home.h"

#include <unistd.h>

#include "platform/files.h"

namespace platform {

// Read from the file itself rather than through the C library's user
// database: the statically linked executable calls no name-service module,
// which would have to be loaded from the system at run time.
std::string UserDatabaseHomeDir() {
  constexpr size_t kMaxPasswdBytes = size_t{16} << 20;
  base::Result<std::string> passwd = ReadFile("/etc/passwd", kMaxPasswdBytes);
  if (!passwd.ok()) return std::string();
  std::string home = HomeFromPasswd(passwd.value(), static_cast<unsigned long>(::geteuid()));
  return IsAbsoluteHome(home) ? home : std::string();
}

std::string UserHomeDir(const EnvLookup& env) {
  std::string home = env("HOME").value_or("");
  return IsAbsoluteHome(home) ? home : UserDatabaseHomeDir();
}

}  // namespace platform
