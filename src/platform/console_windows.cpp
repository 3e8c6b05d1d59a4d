/*
 * Console queries on Windows: stdout is a console when its handle accepts a console-mode query,
 * and ambiguous width follows the output code page.
 */
#include "platform/console.h"

#include <windows.h>

namespace platform {

bool StdoutIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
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
