#include "platform/shared_library.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <fmt/format.h>

namespace platform {

namespace {

class dlLibrary : public SharedLibrary {
 public:
  explicit dlLibrary(void* handle) : handle_(handle) {}
  void* Symbol(const char* name) const override { return dlsym(handle_, name); }

 private:
  void* handle_;  // never closed: symbols handed out stay valid
};

}  // namespace

base::Result<std::shared_ptr<SharedLibrary>> OpenSharedLibrary(const std::string& fileName,
                                                               const EnvironmentEntries& loadEnvironment) {
  std::vector<const char*> added;
  for (const auto& [name, value] : loadEnvironment) {
    if (getenv(name.c_str()) == nullptr && setenv(name.c_str(), value.c_str(), 0) == 0)
      added.push_back(name.c_str());
  }
  // Lazy binding: of the thousands of functions libcurl and its libraries
  // import, a request calls a few hundred; the rest are never looked up.
  void* handle = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  for (const char* name : added) unsetenv(name);
  if (handle == nullptr) {
    const char* why = dlerror();
    return base::NewError(why ? why : fmt::format("cannot load {}", fileName));
  }
  return std::shared_ptr<SharedLibrary>(std::make_shared<dlLibrary>(handle));
}

std::string SharedLibraryFileName(std::string_view name, int majorVersion) {
#if defined(__APPLE__)
  return fmt::format("lib{}.{}.dylib", name, majorVersion);
#else
  return fmt::format("lib{}.so.{}", name, majorVersion);
#endif
}

std::string SystemCertDirectory() {
#if defined(__APPLE__)
  return "";
#else
  return "/etc/ssl/certs";
#endif
}

}  // namespace platform
