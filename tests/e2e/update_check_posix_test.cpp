// The update check seen through the system calls of the run (strace).
#include <gmock/gmock.h>

#include "e2e/file_safety.h"
#include "e2e/http_work.h"
#include "e2e/update_check.h"

namespace {

using namespace std::chrono_literals;
using e2e::ago;
using e2e::UpdateCheck;

TEST_F(UpdateCheck, FreshCacheStartsNoHTTP) {
  if (std::string why = e2e::straceUnusable(); !why.empty()) GTEST_SKIP() << why;
  writeSettings({{"latest-prod-version", "1.0.62"},
                 {"latest-prod-version-checked", ago(1h)},
                 {"latest-prod-version-informed", ago(1h)}});
  std::vector<std::string> trace =
      e2e::TraceCalls(e2e::kHTTPWorkCalls, testsupport::PluginExecutable(), {"logging"},
                      home.Join("trace.log"), HostOptions(WithEnv({{"CKX_PLUGIN_REPO_URL", repoURL()}})));
  ASSERT_FALSE(trace.empty()) << "no trace";
  EXPECT_THAT(e2e::HTTPWork(trace), ::testing::IsEmpty());
  EXPECT_TRUE(seen().empty());
}

}  // namespace
