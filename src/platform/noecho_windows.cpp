#include "platform/noecho.h"

#include <io.h>
#include <windows.h>

#include <string>

namespace platform {

namespace {

// Written before the handler is installed, only read by it; the console runs
// the handler on a thread of its own.
HANDLE savedHandle = nullptr;
DWORD savedMode = 0;

BOOL WINAPI onConsoleSignal(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      SetConsoleMode(savedHandle, savedMode);
      ExitProcess(2);
      return TRUE;
    default:
      return FALSE;
  }
}

std::string lastError() {
  return "console error " + std::to_string(GetLastError());
}

}  // namespace

base::Result<std::string> ReadWithoutEcho(int fd, const LineReader& read) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (!GetConsoleMode(h, &mode)) return base::NewError(lastError());
  savedHandle = h;
  savedMode = mode;
  SetConsoleCtrlHandler(onConsoleSignal, TRUE);
  // Line input stays on so that the console still handles erasing, and
  // processed input so that Ctrl-C reaches the handler above.
  if (!SetConsoleMode(
          h, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT)) {
    std::string err = lastError();
    SetConsoleCtrlHandler(onConsoleSignal, FALSE);
    return base::NewError(err);
  }
  // The mode is restored before the handler is removed: a Ctrl-C between the
  // two still finds a handler that restores (again) and exits.
  struct Restore {
    HANDLE h;
    DWORD mode;
    ~Restore() {
      SetConsoleMode(h, mode);
      SetConsoleCtrlHandler(onConsoleSignal, FALSE);
    }
  } restore{h, mode};
  return read();
}

}  // namespace platform
