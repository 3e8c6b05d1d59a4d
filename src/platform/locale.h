// The user's locale as the operating system reports it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/error.h"

namespace platform {

// Reads one environment variable; nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The user's locale name, such as "de_DE" (POSIX) or "de-DE" (Windows).
// On Windows it is the user default locale, else the system default. On
// POSIX it is the first non-empty of LC_ALL, LC_MESSAGES and LANG, without
// codeset and modifier; the "C" and "POSIX" locales name no language and are
// reported as an error, like an environment with none of the three set.
base::Result<std::string> UserLocaleName(const EnvLookup& env);

}  // namespace platform
