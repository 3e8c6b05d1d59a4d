/*
 * Windows halves of the console check and the one-byte read, through the C runtime's descriptor
 * layer.
 */
#include "platform/input.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

bool IsConsoleInput(int fd) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a redirected file or pipe reads as not a
  // console.
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

base::Result<std::optional<char>> ReadByte(int fd) {
  char c = 0;
  for (;;) {
    int n = _read(fd, &c, 1);
    if (n == 1) return std::optional<char>(c);
    if (n == 0) return std::optional<char>();
    // _read sets errno; EINTR is retried as on POSIX, and any other failure becomes an error.
    if (errno != EINTR) return base::NewError(std::strerror(errno));
  }
}

}  // namespace platform
