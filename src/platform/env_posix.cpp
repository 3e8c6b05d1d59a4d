/*
 * Environment lookup through getenv: an unset name gives none, and Getenv turns that into the
 * empty text.
 */
#include "platform/env.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> LookupEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string Getenv(const std::string& name) {
  return LookupEnv(name).value_or(std::string());
}

}  // namespace platform
