// Bytes from the system's cryptographic random source.
#pragma once

#include <cstddef>
#include <string>

#include "base/error.h"

namespace platform {

// n random bytes; an error when the source fails.
base::Result<std::string> RandomBytes(size_t n);

}  // namespace platform
