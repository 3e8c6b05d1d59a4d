// The user's home directory, found the way each operating system's own tools
// find it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Looks an environment variable up; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The home directory of this platform: HOME on POSIX, or when that is unset,
// empty or relative (cron, "env -i", service managers, a mistyped profile)
// the user database's entry for this user, itself passed over when
// relative; on Windows HOMEDRIVE followed by HOMEPATH, or USERPROFILE when
// that is empty. Empty when no source names one, never the current directory
// or a path below it.
std::string UserHomeDir();
std::string UserHomeDir(const EnvLookup& env);

// The home directory the user database gives this process's user; empty when
// it has none. On POSIX that is the user's entry in /etc/passwd.
std::string UserDatabaseHomeDir();

// The home directory of the first entry for uid in the text of a passwd file
// ("name:password:uid:gid:comment:home:shell" lines); empty when there is
// none or its home field is empty.
std::string HomeFromPasswd(std::string_view passwd, unsigned long uid);

// Whether a POSIX home directory may be used: an absolute path. A relative
// one would put the files below wherever the process was started.
bool IsAbsoluteHome(std::string_view home);

// The Windows rule on its own, so that it can be checked on any platform.
std::string WindowsHomeDir(const EnvLookup& env);

}  // namespace platform
