/*
 * Reads a file descriptor one byte per call through the platform layer. ReadLine builds answers
 * from those bytes, and a hidden read runs that same ReadLine while the platform has echo switched
 * off.
 */
#include "sdk/terminal/input.h"

#include "platform/input.h"
#include "platform/noecho.h"

namespace terminal {

base::Result<std::optional<char>> FdInput::ReadByte() {
  return platform::ReadByte(fd_);
}

bool FdInput::IsConsole() {
  return platform::IsConsoleInput(fd_);
}

base::Result<std::string> FdInput::ReadHiddenLine() {
  return platform::ReadWithoutEcho(fd_, [this] { return ReadLine(*this); });
}

Input& StdinInput() {
  static FdInput in(0);
  return in;
}

base::Result<std::string> ReadLine(Input& in) {
  std::string line;
  for (;;) {
    base::Result<std::optional<char>> got = in.ReadByte();
    if (!got.ok()) return got.error();
    if (!got.value()) return base::NewError("EOF");
    if (*got.value() == '\n') return line;
    line += *got.value();
  }
}

}  // namespace terminal
