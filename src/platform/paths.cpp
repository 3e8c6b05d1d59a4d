/*
 * Wraps std::filesystem for UTF-8 text. Each path is built from and read back through u8string, so
 * joining, taking the parent and taking the base name split on real components and never pass
 * through the narrow encoding.
 */
#include "platform/paths.h"

#include <filesystem>

namespace platform {

namespace {

std::filesystem::path fromText(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toText(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
  return toText(fromText(dir) / fromText(name));
}

std::string ParentPath(std::string_view path) {
  std::filesystem::path p = fromText(path);
  // A bare name such as "notes.txt" has no parent path, so "." stands for the current directory.
  if (!p.has_parent_path()) return ".";
  return toText(p.parent_path());
}

std::string BaseName(std::string_view path) {
  return toText(fromText(path).filename());
}

}  // namespace platform
