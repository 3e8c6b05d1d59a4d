#include "platform/locale.h"

#include <windows.h>

#include "platform/wide_windows.h"

namespace platform {

// The user's choice in the regional settings, else the system's; the
// environment plays no part on Windows.
base::Result<std::string> UserLocaleName(const EnvLookup&) {
  wchar_t buf[LOCALE_NAME_MAX_LENGTH];
  if (int n = GetUserDefaultLocaleName(buf, LOCALE_NAME_MAX_LENGTH); n > 1) {
    std::string name = Narrow(std::wstring_view(buf, static_cast<size_t>(n - 1)));
    if (!name.empty()) return name;
  }
  if (int n = GetSystemDefaultLocaleName(buf, LOCALE_NAME_MAX_LENGTH); n > 1) {
    std::string name = Narrow(std::wstring_view(buf, static_cast<size_t>(n - 1)));
    if (!name.empty()) return name;
  }
  return base::NewError("cannot determine the user's locale");
}

}  // namespace platform
