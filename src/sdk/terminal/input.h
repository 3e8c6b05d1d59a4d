// Where prompts read their answers from. Answers are read one byte per call,
// never more, so that a shared input (a pipe, a file, the terminal) is left
// just after the answer's line feed for whoever reads next.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"

namespace terminal {

class Input {
 public:
  virtual ~Input() = default;
  // One byte, std::nullopt at end of input, or the read error.
  virtual base::Result<std::optional<char>> ReadByte() = 0;
  // Whether a person types the answers at a console, which echoes them
  // itself; answers from a pipe or file are echoed by the prompt instead.
  virtual bool IsConsole() = 0;
  // Reads one line (see ReadLine) with the console's echo switched off. Only
  // asked of a console input.
  virtual base::Result<std::string> ReadHiddenLine() = 0;
};

// Input from a file descriptor (a pipe, a file or a terminal).
class FdInput : public Input {
 public:
  explicit FdInput(int fd) : fd_(fd) {}
  base::Result<std::optional<char>> ReadByte() override;
  bool IsConsole() override;
  base::Result<std::string> ReadHiddenLine() override;

 private:
  int fd_;
};

// The process's standard input.
Input& StdinInput();

// Reads up to the next line feed, which is consumed but not returned. End of
// input before the line feed is an error ("EOF"), as is a read error; either
// drops what was read of the line.
base::Result<std::string> ReadLine(Input& in);

}  // namespace terminal
