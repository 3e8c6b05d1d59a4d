#include "sdk/rest/resolver_files.h"

#include <cstdint>

#include <fmt/format.h>

#include "platform/files.h"

namespace rest {

namespace {

base::Err checkOne(const std::string& path, const std::string& source) {
  // A regular file of any size: the resolver reads it line by line. What
  // cannot even be looked at (missing, a dangling link, no permission) the
  // resolver cannot open either, and passes over.
  base::Err err = platform::CheckRegularFile(path, SIZE_MAX);
  if (!err || platform::IsNullDevice(path)) return {};
  const auto* fe = err.As<platform::FileError>();
  if (!fe || fe->Reason().empty()) return {};
  return base::NewError(fmt::format("the resolver file '{}'{} is not a regular file", path, source));
}

}  // namespace

base::Err CheckResolverFiles(const std::vector<std::string>& files, const EnvLookup& env) {
  for (const std::string& f : files) {
    if (base::Err err = checkOne(f, "")) return err;
  }
  std::string aliases = env("HOSTALIASES").value_or("");
  if (!aliases.empty()) return checkOne(aliases, " (HOSTALIASES)");
  return {};
}

}  // namespace rest
