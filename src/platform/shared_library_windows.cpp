#include <windows.h>

#include <vector>

#include <fmt/format.h>

#include "platform/shared_library.h"
#include "platform/wide_windows.h"

namespace platform {

namespace {

class dllLibrary : public SharedLibrary {
 public:
  explicit dllLibrary(HMODULE module) : module_(module) {}
  void* Symbol(const char* name) const override {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;  // never freed: symbols handed out stay valid
};

}  // namespace

base::Result<std::shared_ptr<SharedLibrary>> OpenSharedLibrary(const std::string& fileName,
                                                               const EnvironmentEntries& loadEnvironment) {
  std::vector<std::wstring> added;
  for (const auto& [name, value] : loadEnvironment) {
    std::wstring wideName = Widen(name);
    if (GetEnvironmentVariableW(wideName.c_str(), nullptr, 0) == 0 &&
        SetEnvironmentVariableW(wideName.c_str(), Widen(value).c_str())) {
      added.push_back(std::move(wideName));
    }
  }
  // Only the system's own search path: never the current directory.
  HMODULE module = LoadLibraryExW(Widen(fileName).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  for (const std::wstring& name : added) SetEnvironmentVariableW(name.c_str(), nullptr);
  if (module == nullptr) {
    return base::NewError(fmt::format("cannot load {}: error {}", fileName, GetLastError()));
  }
  return std::shared_ptr<SharedLibrary>(std::make_shared<dllLibrary>(module));
}

std::string SharedLibraryFileName(std::string_view name, int majorVersion) {
  return fmt::format("lib{}-{}.dll", name, majorVersion);
}

// Windows keeps its trusted certificates in the system store, not in files.
std::string SystemCertDirectory() {
  return "";
}

}  // namespace platform
