#include "platform/env.h"

#include <windows.h>

#include "platform/wide_windows.h"

namespace platform {

// The environment as UTF-8, whatever the process's code page: the C
// library's getenv would give text in the ANSI code page.
std::optional<std::string> LookupEnv(const std::string& name) {
  std::wstring wname = Widen(name);
  if (wname.empty() || wname.find(L'=') != std::wstring::npos) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return Narrow(value);
    }
    // The environment is at most 32767 characters per value.
    if (n > 32768) return std::nullopt;
    value.resize(n);
  }
}

std::string Getenv(const std::string& name) {
  return LookupEnv(name).value_or(std::string());
}

}  // namespace platform
