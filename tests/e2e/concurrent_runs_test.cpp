// Runs that start together, as a script's parallel jobs do, all refreshing
// an expired token and saving the host's file at once.
#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/config_run.h"

namespace {

using e2e::ConfigCommands;
namespace canary = testsupport::canary;

// The file stays one whole document holding the keys the plug-in does not
// know and the renewed tokens, and no temporary file is left beside it.
TEST_F(ConfigCommands, TenRunsAtOnceLeaveTheHostFileWhole) {
  const std::string dir = home.Join(".nimbracloud");
  const std::string file = home.Join(".nimbracloud/config.json");
  testsupport::WriteFile(file, R"({"IAMToken": ")" + canary::kExpiredAccessToken +
                                   R"(", "IAMRefreshToken": ")" + e2e::kRefreshToken +
                                   R"(", "Account": {"GUID": ")" + e2e::kAccountID +
                                   R"(", "Name": "Team"}, "Region": "nb-south", "Locale": "en_US",)" +
                                   R"( "KeyOfAnotherPlugin": {"kept": [1, "two", null]}})");
  e2e::FakeConfigAPI server;
  server.Answer(path(e2e::kHalves[0], "getConfigs"), {200, "[]"});

  std::vector<testsupport::ProcessResult> results(10);
  std::vector<std::thread> runs;
  for (testsupport::ProcessResult& r : results) {
    runs.emplace_back([&] { r = RunOn(server, {"logging", "config", "list", "--cluster", "c"}); });
  }
  for (std::thread& t : runs) t.join();
  for (const testsupport::ProcessResult& r : results) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");
  }

  const std::string text = testsupport::ReadFile(file);
  nlohmann::json saved = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(saved.is_discarded()) << text;
  EXPECT_EQ(saved["KeyOfAnotherPlugin"], nlohmann::json::parse(R"({"kept": [1, "two", null]})"));
  EXPECT_EQ(saved["IAMToken"], "Bearer " + canary::kRenewedAccessToken);
  EXPECT_EQ(saved["IAMRefreshToken"], canary::kRenewedRefreshToken);
  EXPECT_EQ(saved["Account"]["GUID"], e2e::kAccountID);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".cf", "config.json", "plugins"}));

  // Each run asked for the list with the renewed token.
  int lists = 0;
  for (const e2e::SeenRequest& seen : server.Seen()) {
    if (seen.target.starts_with(path(e2e::kHalves[0], "getConfigs"))) {
      ++lists;
      EXPECT_EQ(seen.Header("Authorization"), "Bearer " + canary::kRenewedAccessToken);
    }
  }
  EXPECT_EQ(lists, 10);
}

}  // namespace
