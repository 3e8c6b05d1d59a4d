// The trace file's permission bits (POSIX): the trace may show what a
// request carried, so only its owner may read it.
#include "e2e/plugin_run.h"
#include "support/file_mode.h"

namespace {

using e2e::PluginRun;

TEST_F(PluginRun, TraceFileIsMadeForItsOwnerOnly) {
  std::string path = home.Join("trace.log");
  auto r = Run({"logging"}, WithEnv({{"NIMBRACLOUD_TRACE", path}}));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::ModeOf(path), 0600u);
}

}  // namespace
