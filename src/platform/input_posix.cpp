#include "platform/input.h"

#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
bool IsConsoleInput(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

base::Result<std::optional<char>> ReadByte(int fd) {
  char c = 0;
  int n = _read(fd, &c, 1);
  if (n < 0) return base::NewError(std::strerror(errno));
  if (n == 0) return std::optional<char>();
  return std::optional<char>(c);
}
#else
bool IsConsoleInput(int fd) {
  return isatty(fd) == 1;
}

base::Result<std::optional<char>> ReadByte(int fd) {
  char c = 0;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n == 1) return std::optional<char>(c);
    if (n == 0) return std::optional<char>();
    if (errno != EINTR) return base::NewError(std::strerror(errno));
  }
}
#endif

}  // namespace platform
