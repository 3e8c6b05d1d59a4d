// Environment variables, with "unset" told apart from "set but empty".
#pragma once

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> LookupEnv(const std::string& name);
// The value, or the empty text when unset.
std::string Getenv(const std::string& name);

}  // namespace platform
