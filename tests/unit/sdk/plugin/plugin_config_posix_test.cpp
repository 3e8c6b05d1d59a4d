// The plug-in's settings file and what only POSIX has: permission bits and
// the umask, symbolic links, pipes and devices, users.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "sdk/plugin/plugin_config.h"
#include "support/file_mode.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace {

using pluginconfig::pluginConfig;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(PluginConfig, FilesAreMadeOwnerOnlyWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{077}}) {
    mode_t old = ::umask(mask);
    TempDir tmp;
    pluginConfig config(tmp.Join("plugins/scrutor-service/config.json"));
    EXPECT_FALSE(config.Get("latest-prod-version").has_value());
    EXPECT_EQ(testsupport::ModeOf(tmp.Join("plugins")), 0700u);
    EXPECT_EQ(testsupport::ModeOf(tmp.Join("plugins/scrutor-service")), 0700u);
    EXPECT_EQ(testsupport::ModeOf(tmp.Join("plugins/scrutor-service/config.json")), 0600u);
    // The file made in place of a broken one as well.
    const std::string broken = tmp.Join("broken/config.json");
    WriteFile(broken, "not json");
    ::chmod(broken.c_str(), 0644);
    EXPECT_FALSE(pluginConfig(broken).Exists("k"));
    EXPECT_EQ(testsupport::ModeOf(broken), 0600u);
    ::umask(old);
  }
}

// A pipe would block the run.
TEST(PluginConfig, APipeStopsTheRunAndSaysWhy) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  pluginConfig config(path);
  try {
    (void)config.Set("k", "v");  // stops before it returns
    ADD_FAILURE() << "no stop";
  } catch (const base::Stop& s) {
    EXPECT_EQ(s.Text(), "read " + path + ": not a regular file");
  }
}

// The settings file is the plug-in's own: a link there (planted, say, for a
// run as root) is never read or written through. It is kept aside itself,
// as content that is no settings file would be, and a file of our own takes
// its place; what it points at keeps its name and its bytes.
TEST(PluginConfig, LinksAreKeptAsideAndNeverFollowed) {
  auto clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1704164645)); };
  TempDir tmp;
  WriteFile(tmp.Join("secret.json"), R"({"k": "someone else's"})");
  WriteFile(tmp.Join("passwords"), "root:x:0:0");
  int n = 0;
  for (const std::string& target :
       {std::string("/dev/zero"), tmp.Join("secret.json"), tmp.Join("passwords")}) {
    SCOPED_TRACE(target);
    const std::string dir = tmp.Join("d" + std::to_string(++n));
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/config.json";
    std::filesystem::create_symlink(target, path);
    pluginConfig config(path, clock);
    EXPECT_EQ(config.GetString("k").value, "");
    EXPECT_FALSE(config.Set("k", "v"));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(path), "{\n  \"k\": \"v\"\n}");
    EXPECT_EQ(std::filesystem::read_symlink(dir + "/config.json.corrupt-20240102T030405Z"), target);
  }
  EXPECT_EQ(ReadFile(tmp.Join("secret.json")), R"({"k": "someone else's"})");
  EXPECT_EQ(ReadFile(tmp.Join("passwords")), "root:x:0:0");
}

TEST(PluginConfig, FileThatCannotBeReadStopsTheRunAndIsKept) {
  auto outcome = testsupport::RunUnprivileged([]() -> std::string {
    TempDir own;
    WriteFile(own.Join("config.json"), R"({"k": "v"})");
    ::chmod(own.Join("config.json").c_str(), 0);
    pluginConfig locked(own.Join("config.json"));
    try {
      locked.GetString("k");
    } catch (const base::Stop& s) {
      ::chmod(own.Join("config.json").c_str(), 0600);
      if (s.Text() != "open " + own.Join("config.json") + ": permission denied") return s.Text();
      if (ReadFile(own.Join("config.json")) != R"({"k": "v"})") return "file changed";
      return "";
    }
    return "no stop";
  });
  if (!outcome.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(outcome.failure, "");
}

}  // namespace
