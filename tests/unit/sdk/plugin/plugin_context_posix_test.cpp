// The plug-in context and what only POSIX has: symbolic links and users.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/test_support.h"
#include "support/unprivileged.h"
#include "unit/sdk/plugin/plugin_context_fixture.h"

namespace {

using plugincontexttest::Fixture;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

// The note of a failed refresh is the plug-in's own file: a link planted in
// its place is replaced, and the file it points at is never written.
TEST(PluginContext, AFailureNoteNeverWritesThroughALink) {
  Fixture f;
  WriteFile(f.Host(), R"({"IAMToken": "Bearer old", "IAMRefreshToken": "r"})");
  const std::string note = f.tmp.Join("cfg/plugins/scrutor-service/token-refresh-failure.json");
  WriteFile(f.tmp.Join("victim"), "not ours");
  std::filesystem::create_directories(f.tmp.Join("cfg/plugins/scrutor-service"));
  std::filesystem::create_symlink(f.tmp.Join("victim"), note);
  ScopedEnv env("IAM_ENDPOINT", "http://127.0.0.1:9");
  f.answer = base::NewError("token service said no");
  ASSERT_FALSE(f.Context()->RefreshIAMToken().ok());
  EXPECT_EQ(ReadFile(f.tmp.Join("victim")), "not ours");
  EXPECT_FALSE(std::filesystem::is_symlink(note));
  EXPECT_NE(ReadFile(note).find("\"refresh-token\""), std::string::npos);
}

TEST(InitPluginContext, AHostFileItCannotReadStopsWithAConfigurationError) {
  auto outcome = testsupport::RunUnprivileged([]() -> std::string {
    TempDir own;
    setenv("NIMBRACLOUD_CONFIG_HOME", own.Path().c_str(), 1);
    WriteFile(own.Join("config.json"), R"({"Locale": "fr_FR"})");
    ::chmod(own.Join("config.json").c_str(), 0);
    auto ctx = plugin::InitPluginContext("scrutor-service");
    try {
      ctx->Locale();
    } catch (const base::Stop& s) {
      std::string want = "configuration error: open " + own.Join("config.json") + ": permission denied";
      return s.Text() == want ? "" : s.Text();
    }
    return "no stop";
  });
  if (!outcome.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(outcome.failure, "");
}

}  // namespace
