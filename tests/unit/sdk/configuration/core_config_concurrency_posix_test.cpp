#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/test_paths.h"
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
    "IAMToken": "Bearer start", "IAMRefreshToken": "r", "Region": "nb-south",
    "HostOnly": {"list": [1, 2, 3], "flag": true}, "AnotherHostKey": "<keep & this>",
    "UpdateCheckInterval": 21600000000000})");
  testsupport::WriteFile(path, original.dump(2));

  constexpr int kWriters = 20;
  const std::string rounds = "15";
  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    std::string id = std::to_string(i);
    std::vector<char*> argv = {const_cast<char*>(testsupport::BesideTests(SV_TOKEN_WRITER)),
                               const_cast<char*>(path.c_str()), const_cast<char*>(id.c_str()),
                               const_cast<char*>(rounds.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, testsupport::BesideTests(SV_TOKEN_WRITER), nullptr, nullptr, argv.data(), environ),
        0);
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

// Runs of this program refresh tokens while another writer keeps changing a
// key of its own (Region, as the host does when the user targets a region).
// Neither side's last change may be lost: each write applies only its own
// keys to the file as it is at that moment.
TEST(CoreConfigConcurrency, ConcurrentChangesOfOtherKeysSurviveTokenWrites) {
  testsupport::TempDir tmp;
  const std::string path = tmp.Join("config.json");
  const std::string lockPath = tmp.Join("plugin/host-config.lock");
  std::filesystem::create_directories(tmp.Join("plugin"));
  testsupport::WriteFile(path,
                         R"({"IAMToken": "Bearer start", "IAMRefreshToken": "r", "Region": "region-start"})");

  constexpr int kWriters = 6;
  constexpr int kRounds = 25;
  const std::string rounds = std::to_string(kRounds);
  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    std::string id = std::to_string(i);
    std::vector<char*> argv = {const_cast<char*>(testsupport::BesideTests(SV_TOKEN_WRITER)),
                               const_cast<char*>(path.c_str()),
                               const_cast<char*>(id.c_str()),
                               const_cast<char*>(rounds.c_str()),
                               const_cast<char*>(lockPath.c_str()),
                               nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, testsupport::BesideTests(SV_TOKEN_WRITER), nullptr, nullptr, argv.data(), environ),
        0);
    pids.push_back(pid);
  }

  // The other writer rewrites the file in place, as the host does, and like
  // the host it takes no lock of this program's: only the re-check right
  // before each rename keeps its change.
  std::atomic<bool> writersDone = false;
  std::string lastRegion;
  std::thread other([&] {
    // It stops while the token writers still run, so that a writer that
    // wrote from what it read before the last change would revert it.
    for (int i = 0; i < 15 && !writersDone; ++i) {
      json j = json::parse(testsupport::ReadFile(path));
      lastRegion = "region-" + std::to_string(i);
      j["Region"] = lastRegion;
      std::ofstream(path, std::ios::trunc) << j.dump(2);
      // A host writes now and then, not without pause: a reader that finds
      // the file half-written reads again a moment later and must find it
      // whole.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (pid_t pid : pids) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  writersDone = true;
  other.join();

  json after = json::parse(testsupport::ReadFile(path));
  EXPECT_EQ(after["Region"], lastRegion);
  // The last token write is some writer's last round, both tokens from it.
  std::string token = after["IAMToken"];
  ASSERT_TRUE(token.starts_with("Bearer token-")) << token;
  std::string suffix = token.substr(std::string("Bearer token-").size());
  EXPECT_TRUE(suffix.ends_with("-" + std::to_string(kRounds - 1))) << suffix;
  EXPECT_EQ(after["IAMRefreshToken"], "refresh-" + suffix);
}

}  // namespace
