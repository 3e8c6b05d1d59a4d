/*
 * POSIX halves of the console check and the byte-at-a-time read, straight over the descriptor.
 */
#include "platform/input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

bool IsConsoleInput(int fd) {
  return isatty(fd) == 1;
}

base::Result<std::optional<char>> ReadByte(int fd) {
  char c = 0;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n == 1) return std::optional<char>(c);
    if (n == 0) return std::optional<char>();
    // EINTR loops for another try; any other failure carries the system's message.
    if (errno != EINTR) return base::NewError(std::strerror(errno));
  }
}

}  // namespace platform
