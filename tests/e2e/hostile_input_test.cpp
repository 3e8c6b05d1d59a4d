// The executable against what a hostile or unlucky environment hands it:
// files that never end, output that cannot be written, no home directory,
// host settings spelled in unusual ways.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::RunOptions;
using testsupport::TempDir;

RunOptions hostEnv(const std::string& configHome) {
  RunOptions opts;
  opts.env["NIMBRACLOUD_CONFIG_HOME"] = configHome;
  opts.env["HOME"] = configHome;
  opts.env["NIMBRACLOUD_CLI"] = "nimbracloud";
  opts.env["NIMBRACLOUD_PLUGIN_NAMESPACE"] = "sv";
  return opts;
}

// A host file that is a pipe or an endless device is refused at once.
TEST(HostileInput, HostFileThatIsNoRegularFileIsAConfigurationError) {
  TempDir tmp;
  const std::string cfg = tmp.Join("cfg");
  std::filesystem::create_directories(cfg);
  const std::string path = cfg + "/config.json";
  for (const char* kind : {"fifo", "zero"}) {
    std::filesystem::remove(path);
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", path);
    }
    auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"SendMetadata"}, hostEnv(cfg));
    EXPECT_EQ(r.status, 2) << kind;
    EXPECT_EQ(r.err, "configuration error: read " + path + ": not a regular file\n") << kind;
    EXPECT_EQ(r.out, "") << kind;
  }
}

TEST(HostileInput, DeeplyNestedHostFileIsAConfigurationError) {
  TempDir tmp;
  const std::string cfg = tmp.Join("cfg");
  testsupport::WriteFile(cfg + "/config.json", "{\"X\": " + std::string(100000, '[') + "}");
  auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"SendMetadata"}, hostEnv(cfg));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "configuration error: " + cfg + "/config.json: nested deeper than 1000 levels\n");
}

// Output the host never receives is not a success.
TEST(HostileInput, UnwritableOutputFailsTheStartProtocol) {
  TempDir tmp;
  for (const char* args : {"SendMetadata", "metadata", "SendCompletion logging"}) {
    auto r = testsupport::RunProcess(
        "/bin/sh",
        {"-c", "exec \"$0\" " + std::string(args) + " >/dev/full", testsupport::PluginExecutable()},
        hostEnv(tmp.Join("cfg")));
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err, "write standard output: write error\n") << args;
  }
}

// A host command name full of tabs: the help page is still printed.
TEST(HostileInput, HostCommandNameFullOfTabsStillGetsHelp) {
  TempDir tmp;
  RunOptions opts = hostEnv(tmp.Join("cfg"));
  opts.env["NIMBRACLOUD_CLI"] = std::string(120000, '\t');
  auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"help"}, opts);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("logging"), std::string::npos);
}

// Without HOME (cron, env -i) the user database names the home directory;
// nothing is ever made in the current directory. The check runs as an
// ordinary user whose database home does not exist.
TEST(HostileInput, NoHomeNeverUsesTheCurrentDirectory) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir tmp;
  ::chmod(tmp.Path().c_str(), 0777);
  RunOptions opts;
  opts.env["HOME"] = std::nullopt;
  opts.env["NIMBRACLOUD_CLI"] = "nimbracloud";
  auto r = testsupport::RunProcess(
      "/bin/sh",
      {"-c",
       "cd \"$1\" && exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" SendMetadata",
       testsupport::PluginExecutable(), tmp.Path()},
      opts);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.err.rfind("configuration error: mkdir /nonexistent", 0), 0u) << r.err;
  EXPECT_FALSE(std::filesystem::exists(tmp.Join(".velmora")));
  EXPECT_FALSE(std::filesystem::exists(tmp.Join(".nimbracloud")));
}

}  // namespace
