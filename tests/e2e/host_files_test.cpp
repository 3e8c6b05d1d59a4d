// The host's configuration file as the real executable meets it. These pass
// once the start routine builds the plug-in context and asks it for the
// locale while building the metadata.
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
