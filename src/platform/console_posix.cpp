/*
 * Stdout counts as a console only when it is a terminal, and ambiguous-width characters count as
 * narrow.
 */
#include "platform/console.h"

#include <unistd.h>

namespace platform {

bool StdoutIsConsole() {
  return isatty(STDOUT_FILENO) == 1;
}
bool EastAsianAmbiguousIsWide() {
  return false;
}

}  // namespace platform
