#include "platform/noecho.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Written before the handlers are installed, only read by them.
int savedFd = -1;
struct termios savedMode;

extern "C" void onSignal(int) {
  // Both calls are async-signal-safe.
  tcsetattr(savedFd, TCSANOW, &savedMode);
  _exit(2);
}

}  // namespace

base::Result<std::string> ReadWithoutEcho(int fd, const LineReader& read) {
  struct termios mode;
  if (tcgetattr(fd, &mode) != 0) return base::NewError(std::strerror(errno));
  savedFd = fd;
  savedMode = mode;

  struct sigaction onStop;
  std::memset(&onStop, 0, sizeof onStop);
  onStop.sa_handler = onSignal;
  sigemptyset(&onStop.sa_mask);
  // One signal's handler must not be cut short by the other's.
  sigaddset(&onStop.sa_mask, SIGINT);
  sigaddset(&onStop.sa_mask, SIGTERM);
  struct sigaction oldInt, oldTerm;
  sigaction(SIGINT, &onStop, &oldInt);
  sigaction(SIGTERM, &onStop, &oldTerm);

  // Canonical mode stays on so that the terminal still handles erasing, and
  // signals stay on so that an interrupt reaches the handler above.
  struct termios quiet = mode;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  if (tcsetattr(fd, TCSANOW, &quiet) != 0) {
    int e = errno;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    return base::NewError(std::strerror(e));
  }

  // The mode is restored before the handlers are removed: a signal between
  // the two still finds a handler that restores (again) and exits.
  struct Restore {
    int fd;
    const struct termios& mode;
    const struct sigaction& oldInt;
    const struct sigaction& oldTerm;
    ~Restore() {
      tcsetattr(fd, TCSANOW, &mode);
      sigaction(SIGINT, &oldInt, nullptr);
      sigaction(SIGTERM, &oldTerm, nullptr);
    }
  } restore{fd, mode, oldInt, oldTerm};
  return read();
}

}  // namespace platform
