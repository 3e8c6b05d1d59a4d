// Loading a shared library on demand, so that commands which never need it
// do not pay for mapping it (and everything it depends on) at start-up.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace platform {

class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;
  // The address of an exported symbol, or null when there is none.
  virtual void* Symbol(const char* name) const = 0;
};

// Opens the library with that file name (searched the platform's usual way).
// The error text is the loader's own reason. A library stays loaded for the
// rest of the process, so symbols remain valid after the handle is dropped.
// loadEnvironment: variables that the libraries' start-up code reads, set
// only while they load and only where the user has not set them.
using EnvironmentEntries = std::vector<std::pair<std::string, std::string>>;
base::Result<std::shared_ptr<SharedLibrary>> OpenSharedLibrary(
    const std::string& fileName, const EnvironmentEntries& loadEnvironment = {});

// The platform's file name of a library by its base name and major version:
// ("curl", 4) is libcurl.so.4 on Linux.
std::string SharedLibraryFileName(std::string_view name, int majorVersion);

// The platform's hashed directory of trusted CA certificates, or the empty
// text when the platform has none.
std::string SystemCertDirectory();

}  // namespace platform
