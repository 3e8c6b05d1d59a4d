/*
 * Runs the plug-in executable once with SendMetadata and expects exit status 0.
 */
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

TEST(Start, ExecutableRuns) {
  auto r = testsupport::RunProcess(testsupport::PluginExecutable(), {"SendMetadata"});
  EXPECT_EQ(r.status, 0);
}

}  // namespace
