#include "platform/locale.h"

namespace platform {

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

}  // namespace platform
