/*
 * Pure helpers behind the home-directory lookup: the Windows environment rule, the absolute-path
 * test and a passwd parser, plus the overload that reads the real environment.
 */
#include "platform/home.h"

#include <string>

#include "platform/env.h"

namespace platform {

std::string WindowsHomeDir(const EnvLookup& env) {
  std::string home = env("HOMEDRIVE").value_or("") + env("HOMEPATH").value_or("");
  // USERPROFILE decides only when HOMEDRIVE and HOMEPATH are both unset or empty.
  if (home.empty()) home = env("USERPROFILE").value_or("");
  return home;
}

bool IsAbsoluteHome(std::string_view home) {
  return !home.empty() && home.front() == '/';
}

std::string HomeFromPasswd(std::string_view passwd, unsigned long uid) {
  const std::string want = std::to_string(uid);
  while (!passwd.empty()) {
    size_t eol = passwd.find('\n');
    std::string_view line = passwd.substr(0, eol);
    passwd = eol == std::string_view::npos ? std::string_view() : passwd.substr(eol + 1);
    // Fields 0 to 6; the home directory is field 5.
    std::string_view fields[7];
    size_t n = 0;
    // n ends as the count of fields found: "a:x:1000:1000::/home/a:/bin/sh" gives 7, with field 2
    // "1000" and field 5 "/home/a"; a three-field line gives 3 and is skipped below.
    for (size_t start = 0; n < 7; ++n) {
      size_t colon = line.find(':', start);
      fields[n] =
          line.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
      if (colon == std::string_view::npos) {
        ++n;
        break;
      }
      start = colon + 1;
    }
    if (n < 6 || fields[2] != want) continue;
    return std::string(fields[5]);
  }
  return std::string();
}

std::string UserHomeDir() {
  return UserHomeDir(&LookupEnv);
}

}  // namespace platform
