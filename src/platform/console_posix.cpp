#include "platform/console.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
bool StdoutIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void EnableConsoleColors() {
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

bool EastAsianAmbiguousIsWide() {
  switch (GetConsoleOutputCP()) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 51932:
      return true;
    default:
      return false;
  }
}
#else
bool StdoutIsConsole() {
  return isatty(STDOUT_FILENO) == 1;
}
void EnableConsoleColors() {}
bool EastAsianAmbiguousIsWide() {
  return false;
}
#endif

}  // namespace platform
