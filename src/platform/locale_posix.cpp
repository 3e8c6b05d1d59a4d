#include "platform/locale.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

std::string narrow(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

}  // namespace

base::Result<std::string> UserLocaleName(const EnvLookup&) {
  wchar_t buf[LOCALE_NAME_MAX_LENGTH];
  if (GetUserDefaultLocaleName(buf, LOCALE_NAME_MAX_LENGTH) > 0) {
    std::string name = narrow(buf);
    if (!name.empty()) return name;
  }
  if (GetSystemDefaultLocaleName(buf, LOCALE_NAME_MAX_LENGTH) > 0) {
    std::string name = narrow(buf);
    if (!name.empty()) return name;
  }
  return base::NewError("cannot determine the user's locale");
}

#else

base::Result<std::string> UserLocaleName(const EnvLookup& env) {
  // The POSIX precedence for message texts: LC_ALL overrides LC_MESSAGES,
  // which overrides LANG.
  std::string value;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = env(name).value_or(std::string());
    if (!value.empty()) break;
  }
  if (value.empty()) return base::NewError("no locale is set in the environment");
  // language[_territory][.codeset][@modifier]
  std::string locale = value.substr(0, value.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") {
    return base::NewError("the locale '" + value + "' names no language");
  }
  return locale;
}

#endif

}  // namespace platform
