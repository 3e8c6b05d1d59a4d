// Raw reads from an input file descriptor and the console check, for the
// prompts. Answers are read one byte per call so that nothing after the
// answer's line is taken from a shared input.
#pragma once

#include <optional>

#include "base/error.h"

namespace platform {

// Whether `fd` is an interactive console (a terminal on POSIX, a handle whose
// console mode can be queried on Windows).
bool IsConsoleInput(int fd);

// Reads exactly one byte from `fd`: the byte, std::nullopt at end of input,
// or the read error. An interrupted read is retried.
base::Result<std::optional<char>> ReadByte(int fd);

}  // namespace platform
