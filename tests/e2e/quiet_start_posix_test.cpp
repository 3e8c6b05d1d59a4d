// Commands that send no request never start the HTTP stack: the TLS library
// reads no configuration or certificate, no name is resolved, no socket is
// opened.
#include <chrono>

#include <gmock/gmock.h>

#include "base/rfc3339.h"
#include "e2e/http_work.h"
#include "e2e/plugin_run.h"

namespace {

using e2e::PluginRun;

TEST_F(PluginRun, CommandsThatSendNothingStartNoHTTP) {
  if (std::string why = e2e::straceUnusable(); !why.empty()) GTEST_SKIP() << why;
  // The update check answered a moment ago: nothing to ask the repository.
  testsupport::RunOptions opts = HostOptions(
      WithEnv({{"CKX_LATEST_PROD_VERSION", "1.0.61"},
               {"CKX_LATEST_PROD_VERSION_CHECKED", rfc3339::Format(std::chrono::system_clock::now(), 0)}}));
  const std::vector<std::string> runs[] = {{"SendMetadata"}, {"help"}, {"logging", "config", "list"}};
  for (const auto& args : runs) {
    std::vector<std::string> trace = e2e::TraceCalls(e2e::kHTTPWorkCalls, testsupport::PluginExecutable(),
                                                     args, home.Join("trace.log"), opts);
    ASSERT_FALSE(trace.empty()) << "no trace of " << args[0];
    EXPECT_THAT(e2e::HTTPWork(trace), ::testing::IsEmpty()) << args[0];
  }
}

}  // namespace
