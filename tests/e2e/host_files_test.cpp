// The host's configuration file as the real executable meets it. These pass
// once the start routine builds the plug-in context and asks it for the
// locale while building the metadata.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::TempDir;
using testsupport::WriteFile;

RunOptions optionsFor(const std::string& configHome) {
  RunOptions opts;
  opts.env["NIMBRACLOUD_CONFIG_HOME"] = configHome;
  opts.env["HOME"] = configHome;
  return opts;
}

TEST(HostFiles, UnreadableHostFileEndsTheMetadataQueryWithAConfigurationError) {
  TempDir tmp;
  const std::string cfg = tmp.Join("cfg");
  WriteFile(cfg + "/config.json", R"({"Locale": "en_US"})");
  ::chmod((cfg + "/config.json").c_str(), 0);

  std::string exe = testsupport::PluginExecutable();
  std::vector<std::string> args = {"SendMetadata"};
  if (::geteuid() == 0) {
    // Root reads any file; run the plug-in as an ordinary user instead.
    const char* setpriv = "/usr/bin/setpriv";
    if (::access(setpriv, X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
    ::chmod(tmp.Path().c_str(), 0755);
    ::chown(cfg.c_str(), 65534, 65534);
    ::chown((cfg + "/config.json").c_str(), 65534, 65534);
    args = {"--reuid=65534", "--regid=65534", "--clear-groups", exe, "SendMetadata"};
    exe = setpriv;
  }
  auto r = testsupport::RunProcess(exe, args, optionsFor(cfg));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err.rfind("configuration error: ", 0), 0u) << r.err;
  ::chmod((cfg + "/config.json").c_str(), 0600);
  EXPECT_EQ(ReadFile(cfg + "/config.json"), R"({"Locale": "en_US"})");
}

TEST(HostFiles, NonJSONHostFileKeepsItsBytes) {
  TempDir tmp;
  const std::string cfg = tmp.Join("cfg");
  const std::string content = "{\"IAMToken\": \"Bearer x\", this is not JSON";
  WriteFile(cfg + "/config.json", content);
  auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"SendMetadata"}, optionsFor(cfg));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(cfg + "/config.json"), content);
}

}  // namespace
