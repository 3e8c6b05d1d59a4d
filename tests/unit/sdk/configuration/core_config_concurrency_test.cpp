#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/test_support.h"

extern char** environ;

namespace {

using nlohmann::json;

// Twenty processes refresh tokens in the same host file at once. With no
// lock between processes the last write wins, but every write is whole: the
// file stays valid JSON, the host's other keys survive, and no temporary
// file is left behind.
TEST(CoreConfigConcurrency, TwentyWritersLeaveAValidFileWithEveryKey) {
  testsupport::TempDir tmp;
  const std::string path = tmp.Join("config.json");
  const json original = json::parse(R"({
    "IAMToken": "Bearer start", "IAMRefreshToken": "r", "Region": "us-south",
    "HostOnly": {"list": [1, 2, 3], "flag": true}, "AnotherHostKey": "<keep & this>",
    "UpdateCheckInterval": 21600000000000})");
  testsupport::WriteFile(path, original.dump(2));

  constexpr int kWriters = 20;
  const std::string rounds = "15";
  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    std::string id = std::to_string(i);
    std::vector<char*> argv = {const_cast<char*>(SV_TOKEN_WRITER), const_cast<char*>(path.c_str()),
                               const_cast<char*>(id.c_str()), const_cast<char*>(rounds.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, SV_TOKEN_WRITER, nullptr, nullptr, argv.data(), environ), 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }

  std::optional<json> after;
  ASSERT_NO_THROW(after = json::parse(testsupport::ReadFile(path)));
  for (const char* key : {"Region", "HostOnly", "AnotherHostKey", "UpdateCheckInterval"}) {
    EXPECT_EQ((*after)[key], original[key]) << key;
  }
  EXPECT_EQ(after->size(), original.size());
  EXPECT_TRUE((*after)["IAMToken"].get<std::string>().starts_with("Bearer token-"));
  EXPECT_TRUE((*after)["IAMRefreshToken"].get<std::string>().starts_with("refresh-"));
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) {
    std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "config.json" || name == "config.json.cf.json") << "left behind: " << name;
  }
}

}  // namespace
