// Saves of the host configuration file and of the settings file, made by
// the product's own stores in separate processes, while others save at the
// same time, while a reader polls, killed at every system call of a save or
// at random, and with each write, sync, rename and open failing in turn. A
// reader must only ever see the old or the new bytes, the host's own keys
// must survive, and no temporary file may outlive the next save.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/file_safety.h"
#include "support/test_paths.h"

extern char** environ;

namespace {

using nlohmann::json;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A host file as the host leaves it, with keys this program does not know.
const std::string kHostFile = R"({
  "APIEndpoint": "https://cloud.example",
  "HostOnly": {"flag": true, "list": [1, 2, 3]},
  "IAMRefreshToken": "refresh-start",
  "IAMToken": "Bearer token-start",
  "Region": "nb-south",
  "ZZHostKey": "<keep & this>"
})";

// What a reader must find in every version of the host file: the host's keys
// unchanged, and an access token with the refresh token of the same write.
std::string checkHostFile(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return "not a JSON object: " + text;
  static const json want = json::parse(kHostFile);
  for (const char* key : {"APIEndpoint", "HostOnly", "Region", "ZZHostKey"}) {
    if (!j.contains(key) || j[key] != want[key]) return std::string("lost or changed ") + key + ": " + text;
  }
  if (!j["IAMToken"].is_string() || !j["IAMRefreshToken"].is_string()) return "tokens missing: " + text;
  std::string token = j["IAMToken"], refresh = j["IAMRefreshToken"];
  if (!token.starts_with("Bearer token-") || refresh != "refresh-" + token.substr(13)) {
    return "tokens of different writes: " + text;
  }
  return "";
}

// The whole file, read the plain way a host or editor would.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

class CrashSafeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = e2e::straceUnusable(); !why.empty()) GTEST_SKIP() << why;
    WriteFile(path, kHostFile);
  }

  // One save of a new token pair by writer "k", as one run does.
  std::vector<std::string> saveArgs(const std::string& rounds = "1") const {
    return {"host", path, lockPath, "k", rounds};
  }

  // The bytes a completed save leaves, from a save on a copy of the file.
  std::string newBytes() {
    TempDir other;
    WriteFile(other.Join("config.json"), kHostFile);
    auto r = testsupport::RunProcess(testsupport::BesideTests(SV_CONFIG_SAVER),
                                     {"host", other.Join("config.json"), "-", "k", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFile(other.Join("config.json"));
  }

  TempDir dir;
  const std::string path = dir.Join("config.json");
  const std::string lockPath = dir.Join("plugins/scrutor-service/host-config.lock");
};

// Sixteen processes save 500 times each into one host file, each save
// loading the file anew under the writers' lock, while the test reads the
// file every millisecond.
TEST(CrashSafeFilesConcurrency, SixteenWritersAndAPollingReaderNeverSeeATornFileOrALostKey) {
  // The file system's sync is not what is tested here, and on a shared disk
  // 16,000 of them would take minutes: a memory file system keeps the run
  // short where one is mounted.
  std::optional<testsupport::ScopedEnv> tmpdir;
  if (::access("/dev/shm", W_OK | X_OK) == 0) tmpdir.emplace("TMPDIR", "/dev/shm");
  TempDir dir;
  const std::string path = dir.Join("config.json");
  WriteFile(path, kHostFile);

  constexpr int kWriters = 16;
  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    pid_t pid = spawn({testsupport::BesideTests(SV_CONFIG_SAVER), "host", path,
                       dir.Join("plugins/scrutor-service/host-config.lock"), std::to_string(i), "500"});
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }

  int reads = 0, failures = 0;
  std::string firstFailure;
  std::vector<int> statuses;
  while (statuses.size() < pids.size()) {
    std::string failure = checkHostFile(slurp(path));
    ++reads;
    if (!failure.empty() && failures++ == 0) firstFailure = failure;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (pid_t& pid : pids) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        statuses.push_back(status);
        pid = 0;
      }
    }
  }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures, 0) << "of " << reads << " reads; first: " << firstFailure;
  EXPECT_GT(reads, 10);
  RecordProperty("reads", reads);
  std::string last = ReadFile(path);
  EXPECT_EQ(checkHostFile(last), "");
  EXPECT_TRUE(json::parse(last)["IAMToken"].get<std::string>().ends_with("-499")) << last;
  EXPECT_EQ(e2e::TempFilesOf(dir.Path(), "config.json"), std::vector<std::string>{});
}

// Killed at each call of one kind, one run per call, until a run gets past
// the last of them: every run leaves the old bytes or the new ones, and the
// next save removes the temporary files the killed ones left.
TEST_F(CrashSafeFiles, KilledAtAnySystemCallOfASaveLeavesTheOldOrTheNewBytes) {
  const std::string after = newBytes();
  bool leftTemp = false;
  for (const char* call : {"openat", "write", "fsync", "flock", "rename", "close"}) {
    bool completed = false;
    for (int n = 1; n <= 200 && !completed; ++n) {
      WriteFile(path, kHostFile);
      auto r = e2e::RunTampered(std::string(call) + ":signal=KILL:when=" + std::to_string(n),
                                testsupport::BesideTests(SV_CONFIG_SAVER), saveArgs());
      std::string now = ReadFile(path);
      completed = r.status == 0;
      if (completed) {
        EXPECT_EQ(now, after) << call << " " << n;
      } else {
        EXPECT_EQ(r.status, 128 + SIGKILL) << call << " " << n << ": " << r.err;
        EXPECT_TRUE(now == kHostFile || now == after) << call << " " << n << ": " << now;
      }
      leftTemp = leftTemp || !e2e::TempFilesOf(dir.Path(), "config.json").empty();
    }
    EXPECT_TRUE(completed) << call << ": never got past the last call";
  }
  // A kill between creating the temporary file and renaming it leaves it;
  // the next save clears it away.
  EXPECT_TRUE(leftTemp);
  auto r = testsupport::RunProcess(testsupport::BesideTests(SV_CONFIG_SAVER), saveArgs());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(path), after);
  EXPECT_EQ(e2e::TempFilesOf(dir.Path(), "config.json"), std::vector<std::string>{});
}

// Killed at random moments of a run that saves again and again: whatever
// moment it is, the file is whole and keeps the host's keys.
TEST_F(CrashSafeFiles, KilledAtRandomMomentsLeavesAWholeFile) {
  std::mt19937 rng(std::random_device{}());
  for (int i = 0; i < 12; ++i) {
    pid_t pid = spawn({testsupport::BesideTests(SV_CONFIG_SAVER), "host", path, lockPath,
                       "k" + std::to_string(i), "100000"});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(500, 15000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(checkHostFile(ReadFile(path)), "") << "kill " << i;
  }
  auto r = testsupport::RunProcess(testsupport::BesideTests(SV_CONFIG_SAVER), saveArgs());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(checkHostFile(ReadFile(path)), "");
  EXPECT_EQ(e2e::TempFilesOf(dir.Path(), "config.json"), std::vector<std::string>{});
}

// The write, sync and rename of a save fail in turn: the save reports the
// failure the way the plug-in shows it, and the file keeps its bytes. The
// calls are found from a trace (a sanitizer's runtime makes calls of its own).
TEST_F(CrashSafeFiles, FailingWriteSyncOrRenameKeepsTheFileByteIdentical) {
  TempDir logs;
  std::vector<e2e::CallAt> save =
      e2e::SaveCalls(e2e::TraceCalls("write,fsync,rename", testsupport::BesideTests(SV_CONFIG_SAVER),
                                     saveArgs(), logs.Join("calls.log")),
                     "refresh-k-0");
  ASSERT_EQ(save.size(), 3u);
  const char* ops[] = {"write", "sync", "rename"};
  for (int i = 0; i < 3; ++i) {
    std::string inject = save[i].name + ":error=ENOSPC:when=" + std::to_string(save[i].when);
    WriteFile(path, kHostFile);
    auto r = e2e::RunTampered(inject, testsupport::BesideTests(SV_CONFIG_SAVER), saveArgs());
    EXPECT_EQ(r.status, 1) << inject;
    EXPECT_EQ(r.err,
              std::string("configuration error: ") + ops[i] + " " + path + ": no space left on device\n");
    EXPECT_EQ(ReadFile(path), kHostFile) << inject;
    EXPECT_EQ(e2e::TempFilesOf(dir.Path(), "config.json"), std::vector<std::string>{});
  }
}

// Each open of a save fails in turn: the file's own and the temporary
// file's are reported; the directory's (for clearing away old temporary
// files and for syncing the rename) only cost that work, and the lock's
// only the turn-taking between runs.
TEST_F(CrashSafeFiles, FailingOpenKeepsTheFileByteIdentical) {
  const std::string after = newBytes();
  ASSERT_EQ(testsupport::RunProcess(testsupport::BesideTests(SV_CONFIG_SAVER), saveArgs()).status, 0);
  WriteFile(path, kHostFile);
  TempDir logs;
  std::vector<std::string> calls = e2e::TraceCalls("openat", testsupport::BesideTests(SV_CONFIG_SAVER),
                                                   saveArgs(), logs.Join("opens.log"));
  int ours = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    size_t open = calls[i].find('"');
    if (open == std::string::npos) continue;
    std::string opened = calls[i].substr(open + 1, calls[i].find('"', open + 1) - open - 1);
    if (!opened.starts_with(dir.Path())) continue;  // the program's libraries
    ++ours;
    WriteFile(path, kHostFile);
    auto r = e2e::RunTampered("openat:error=ENOSPC:when=" + std::to_string(i + 1),
                              testsupport::BesideTests(SV_CONFIG_SAVER), saveArgs());
    if (opened == dir.Path() || opened == dir.Path() + "/" || opened == lockPath) {
      EXPECT_EQ(r.status, 0) << opened << ": " << r.err;
      EXPECT_EQ(ReadFile(path), after) << opened;
      continue;
    }
    EXPECT_EQ(r.status, 1) << opened;
    EXPECT_EQ(r.err, "configuration error: open " + path + ": no space left on device\n") << opened;
    EXPECT_EQ(ReadFile(path), kHostFile) << opened;
    EXPECT_EQ(e2e::TempFilesOf(dir.Path(), "config.json"), std::vector<std::string>{}) << opened;
  }
  // The file, the lock, the directory twice, the temporary file.
  EXPECT_GE(ours, 5);
}

// The settings file takes the same care: a failed save says so with the
// settings' own message and leaves the file as it was; a killed one leaves
// the old or the new bytes and no temporary file after the next save.
TEST_F(CrashSafeFiles, SettingsFileSavesAreWholeOrReported) {
  const std::string settings = dir.Join("plugins/scrutor-service/config.json");
  const std::string before = "{\n  \"latest-prod-version\": \"1.0.0\"\n}";
  WriteFile(settings, before);
  const std::vector<std::string> args = {"settings", settings, "latest-prod-version", "9.9.9"};
  ASSERT_EQ(testsupport::RunProcess(testsupport::BesideTests(SV_CONFIG_SAVER), args).status, 0);
  const std::string after = ReadFile(settings);
  ASSERT_EQ(after, "{\n  \"latest-prod-version\": \"9.9.9\"\n}");

  TempDir logs;
  WriteFile(settings, before);
  std::vector<e2e::CallAt> save =
      e2e::SaveCalls(e2e::TraceCalls("write,fsync,rename", testsupport::BesideTests(SV_CONFIG_SAVER), args,
                                     logs.Join("calls.log")),
                     "9.9.9");
  ASSERT_EQ(save.size(), 3u);
  const char* ops[] = {"write", "sync", "rename"};
  for (int i = 0; i < 3; ++i) {
    std::string failing = save[i].name + ":error=ENOSPC:when=" + std::to_string(save[i].when);
    WriteFile(settings, before);
    auto r = e2e::RunTampered(failing, testsupport::BesideTests(SV_CONFIG_SAVER), args);
    EXPECT_EQ(r.status, 1) << failing;
    EXPECT_EQ(r.err, std::string("Unable to save plugin config: ") + ops[i] + " " + settings +
                         ": no space left on device\n");
    EXPECT_EQ(ReadFile(settings), before) << failing;
    std::string kill = save[i].name + ":signal=KILL:when=" + std::to_string(save[i].when);
    WriteFile(settings, before);
    r = e2e::RunTampered(kill, testsupport::BesideTests(SV_CONFIG_SAVER), args);
    EXPECT_EQ(r.status, 128 + SIGKILL) << kill;
    EXPECT_EQ(ReadFile(settings), before) << kill;
  }
  EXPECT_NE(e2e::TempFilesOf(dir.Join("plugins/scrutor-service"), "config.json"), std::vector<std::string>{});
  EXPECT_EQ(testsupport::RunProcess(testsupport::BesideTests(SV_CONFIG_SAVER), args).status, 0);
  EXPECT_EQ(ReadFile(settings), after);
  EXPECT_EQ(e2e::TempFilesOf(dir.Join("plugins/scrutor-service"), "config.json"), std::vector<std::string>{});
}

}  // namespace
