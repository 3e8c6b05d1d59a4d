// Environment variables, with "unset" told apart from "set but empty".
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

std::optional<std::string> LookupEnv(const std::string& name);
// The value, or the empty text when unset.
std::string Getenv(const std::string& name);

// An environment to look values up in: the process's (LookupEnv) or one a
// caller hands in, so that code which reads it can be tested without
// changing the process's own.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

}  // namespace platform
