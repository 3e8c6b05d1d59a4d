// The executable against host settings that are hostile or spelled in
// unusual ways: a host file nested past every bound, a command name that
// is nothing but tabs.
#include <string>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::RunOptions;
using testsupport::TempDir;

RunOptions hostOptions(const std::string& configHome) {
  RunOptions opts;
  opts.env["NIMBRACLOUD_CONFIG_HOME"] = configHome;
  opts.env["HOME"] = configHome;
  opts.env["NIMBRACLOUD_CLI"] = "nimbracloud";
  opts.env["NIMBRACLOUD_PLUGIN_NAMESPACE"] = "sv";
  return opts;
}

TEST(HostileInput, DeeplyNestedHostFileIsAConfigurationError) {
  TempDir tmp;
  const std::string cfg = tmp.Join("cfg");
  testsupport::WriteFile(cfg + "/config.json", "{\"X\": " + std::string(100000, '[') + "}");
  auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"SendMetadata"}, hostOptions(cfg));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "configuration error: " + platform::JoinPath(cfg, "config.json") +
                       ": nested deeper than 1000 levels\n");
}

// A host command name full of tabs: the help page is still printed.
TEST(HostileInput, HostCommandNameFullOfTabsStillGetsHelp) {
  TempDir tmp;
  RunOptions opts = hostOptions(tmp.Join("cfg"));
  opts.env["NIMBRACLOUD_CLI"] = std::string(120000, '\t');
  auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"help"}, opts);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("logging"), std::string::npos);
}

}  // namespace
