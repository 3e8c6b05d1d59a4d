// A host configuration file that the user running the plug-in may not read
// (POSIX permission bits, and a run as an ordinary user when tests run as
// root).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::TempDir;
using testsupport::WriteFile;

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
  RunOptions opts;
  opts.env["NIMBRACLOUD_CONFIG_HOME"] = cfg;
  opts.env["HOME"] = cfg;
  auto r = testsupport::RunProcess(exe, args, opts);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err.rfind("configuration error: ", 0), 0u) << r.err;
  ::chmod((cfg + "/config.json").c_str(), 0600);
  EXPECT_EQ(ReadFile(cfg + "/config.json"), R"({"Locale": "en_US"})");
}

}  // namespace
