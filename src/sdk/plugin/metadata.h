// The plug-in's self-description for the host: records, their JSON form (the
// exact keys and order the host reads) and a readable form for developers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plugin {

struct VersionType {
  int Major = 0;
  int Minor = 0;
  int Build = 0;
  std::string String() const;
};

// A list that was never filled is written as null, an empty one as [].
using OptionalList = std::optional<std::vector<std::string>>;

struct Namespace {
  std::string ParentName;
  std::string Name;
  OptionalList Aliases;
  std::string Description;
  std::string Stage;
  std::vector<std::string> NameAndAliases() const;
};

struct Flag {
  std::string Name;
  std::string Description;
  bool HasValue = false;
  bool Hidden = false;
};

struct Command {
  std::string Namespace;
  std::string Name;
  std::string Alias;
  OptionalList Aliases;
  std::string Description;
  std::string Usage;
  std::vector<Flag> Flags;
  bool Hidden = false;
  std::string Stage;
  std::vector<std::string> NameAndAliases() const;
};

struct PluginMetadata {
  std::string Name;
  OptionalList Aliases;
  VersionType Version;
  VersionType MinCliVersion;
  std::optional<std::vector<Namespace>> Namespaces;
  std::optional<std::vector<Command>> Commands;
  VersionType SDKVersion;
  bool DelegateBashCompletion = false;
  std::vector<std::string> NameAndAliases() const;
};

// The SDK version reported to the host.
inline constexpr VersionType kSDKVersion{0, 4, 0};

// Compact JSON, no trailing newline; <, > and & escaped as the host's JSON
// writer does.
std::string ToJSON(const PluginMetadata& md);
// {Name:scrutor-service Aliases:[sv] Version:1.0.61 ...}
std::string ToReadable(const PluginMetadata& md);

}  // namespace plugin
