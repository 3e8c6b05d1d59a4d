// The resolver's own files are looked at before a request: what would hold
// the resolver (a pipe, an endless device) is refused naming it; what it
// reads or passes over itself goes through.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/rest/resolver_files.h"
#include "support/test_support.h"

namespace {

using testsupport::TempDir;

TEST(ResolverFiles, WhatWouldHoldTheResolverIsRefusedNamingIt) {
  TempDir tmp;
  ASSERT_EQ(::mkfifo(tmp.Join("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", tmp.Join("zero"));
  std::filesystem::create_symlink("/dev/null", tmp.Join("null"));
  std::filesystem::create_symlink(tmp.Join("absent"), tmp.Join("dangling"));
  std::filesystem::create_directory(tmp.Join("dir"));
  testsupport::WriteFile(tmp.Join("hosts"), "127.0.0.1 localhost\n");
  struct Case {
    std::vector<std::string> files;
    std::optional<std::string> aliases;  // HOSTALIASES
    std::string message;                 // empty when accepted
  };
  const Case cases[] = {
      {{"hosts", "null", "dangling", "absent"}, std::nullopt, ""},
      {{"hosts"}, "hosts", ""},
      {{"hosts"}, "", ""},
      {{"hosts", "fifo"}, std::nullopt, "the resolver file '{fifo}' is not a regular file"},
      {{"zero", "hosts"}, std::nullopt, "the resolver file '{zero}' is not a regular file"},
      {{"dir"}, std::nullopt, "the resolver file '{dir}' is not a regular file"},
      {{"hosts"}, "fifo", "the resolver file '{fifo}' (HOSTALIASES) is not a regular file"},
      {{"hosts"}, "zero", "the resolver file '{zero}' (HOSTALIASES) is not a regular file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (const std::string& f : c.files) files.push_back(tmp.Join(f));
    std::optional<std::string> aliases;
    if (c.aliases) aliases = c.aliases->empty() ? "" : tmp.Join(*c.aliases);
    SCOPED_TRACE(testing::PrintToString(c.files) + " " + aliases.value_or("-"));
    rest::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "HOSTALIASES") return aliases;
      return std::nullopt;
    };
    base::Err err = rest::CheckResolverFiles(files, env);
    std::string want = c.message;
    for (const char* name : {"fifo", "zero", "dir"}) {
      const std::string mark = std::string("{") + name + "}";
      if (size_t at = want.find(mark); at != std::string::npos) want.replace(at, mark.size(), tmp.Join(name));
    }
    EXPECT_EQ(err ? err.Message() : "", want);
  }
}

}  // namespace
