// The trace setting seen from the host's side: a file that runs append to,
// the error stream, or nothing.
#include "e2e/plugin_run.h"

namespace {

using e2e::PluginRun;

// What one run traces: its version, then the update check, which finds no
// cached version and no repository.
const std::string kRunTrace = std::string("running sv plugin version 1.0.61 \n") +
                              "calling plugin list endpoint: " + e2e::kClosedRepoURL +
                              "\nlatest prod version is 0.0.0\n";

TEST_F(PluginRun, TraceFileIsAppendedToByEveryRun) {
  std::string path = home.Join("Trace.Log");
  auto first = Run({"logging"}, WithEnv({{"NIMBRACLOUD_TRACE", path}}));
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(testsupport::ReadFile(path), kRunTrace);

  auto second = Run({"logging"}, WithEnv({{"VELMORA_TRACE", path}}));
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(testsupport::ReadFile(path), kRunTrace + kRunTrace);
}

TEST_F(PluginRun, TraceSettingInAnyLetterCase) {
  auto on = Run({"logging"}, WithEnv({{"NIMBRACLOUD_TRACE", "TRUE"}}));
  EXPECT_EQ(on.status, 0);
  EXPECT_EQ(on.err, kRunTrace);

  // The host's own setting applies when the environment says nothing, and
  // the environment's False overrides it.
  testsupport::WriteFile(home.Join(".nimbracloud/config.json"), R"({"Trace": "true"})");
  auto host = Run({"logging"}, WithEnv({{"NIMBRACLOUD_TRACE", std::nullopt}}));
  EXPECT_EQ(host.err, kRunTrace);
  auto off = Run({"logging"}, WithEnv({{"NIMBRACLOUD_TRACE", "False"}}));
  EXPECT_EQ(off.status, 0);
  EXPECT_EQ(off.err, "");
  EXPECT_EQ(off.out, on.out);
}

TEST_F(PluginRun, UnusableTraceFileReportsAndTracesToTheErrorStream) {
  std::string path = home.Join("no-such-dir/trace.log");
  auto r = Run({"logging"}, WithEnv({{"NIMBRACLOUD_TRACE", path}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "An error occurred when creating log file '" + path + "':\nopen " + path +
                       ": no such file or directory\n\n" + kRunTrace);
}

}  // namespace
