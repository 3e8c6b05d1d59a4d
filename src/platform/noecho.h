// Reading a secret from the console without echoing it. The console's mode
// is restored on every way out: a normal return, an error, an exception, and
// an interrupt or termination signal, after which the process ends with
// status 2 (the one place below main that ends the process).
#pragma once

#include <functional>
#include <string>

#include "base/error.h"

namespace platform {

using LineReader = std::function<base::Result<std::string>()>;

// Switches echo off on the console `fd`, runs `read`, and restores the saved
// mode. When the mode cannot be saved or changed, returns that error without
// calling `read`.
base::Result<std::string> ReadWithoutEcho(int fd, const LineReader& read);

}  // namespace platform
