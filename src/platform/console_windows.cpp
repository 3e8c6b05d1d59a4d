#include "platform/console.h"

#include <windows.h>

#include <initializer_list>

namespace platform {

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

}  // namespace platform
