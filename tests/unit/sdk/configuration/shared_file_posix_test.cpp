// The waits of the shared files on a fake clock: a lock held by another run,
// a file found half-written, how long each lasts and how often it is paid;
// a lock that is no file; and a change decided while the store is read.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/waiter.h"
#include "platform/lock.h"
#include "sdk/configuration/core_config.h"
#include "sdk/configuration/shared_file.h"
#include "sdk/plugin/plugin_config.h"
#include "support/fake_time.h"
#include "support/test_support.h"
#include "support/unprivileged.h"
#include "unit/sdk/configuration/core_config_fixture.h"

namespace {

using namespace std::chrono_literals;
using coreconfigtest::Recorder;
using testsupport::TempDir;
namespace fs = std::filesystem;

using testsupport::FakeTime;

void age(const std::string& path, std::chrono::hours by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

// A host file found empty or cut short is read again only while it changed
// a moment ago: one a crashed host left long ago costs no wait at all.
TEST(SharedFileWaits, ATornHostFileIsWaitedForOnlyWhileItIsChanging) {
  struct Case {
    const char* name;
    std::string content;
    std::chrono::hours age;
    std::chrono::milliseconds waited;
  };
  const Case cases[] = {
      {"empty, just now", "", 0h, 500ms},
      {"cut short, just now", R"({"IAMToken": "Bea)", 0h, 500ms},
      {"not JSON, just now", "<html>", 0h, 500ms},
      {"empty, an hour ago", "", 1h, 0ms},
      {"cut short, an hour ago", R"({"IAMToken": "Bea)", 1h, 0ms},
      {"not JSON, an hour ago", "<html>", 1h, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string path = tmp.Join("config.json");
    testsupport::WriteFile(path, c.content);
    age(path, c.age);
    FakeTime time;
    Recorder rec;
    auto store = coreconfig::NewCoreConfigFromPath(path, tmp.Join("cf.json"), rec.Handler(), {},
                                                   persistor::kTornReadWait, time.Waiter());
    EXPECT_EQ(store->IAMToken(), "");
    EXPECT_EQ(time.Slept(), c.waited);
    EXPECT_EQ(testsupport::ReadFile(path), c.content);
  }
}

// With no time-out (0) a run still gives up the lock another run holds,
// after the longest lock wait, and asks nothing meanwhile.
TEST(SharedFileWaits, ALockWaitOfZeroIsTheLongestWaitNotForever) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  const std::string lockPath = tmp.Join("host-config.lock");
  testsupport::WriteFile(path, R"({"IAMToken": "Bearer a", "IAMRefreshToken": "r"})");
  auto other = platform::FileLock::Acquire(lockPath);
  ASSERT_TRUE(other.ok());
  FakeTime time;
  Recorder rec;
  auto store = coreconfig::NewCoreConfigFromPath(path, tmp.Join("cf.json"), rec.Handler(), lockPath,
                                                 persistor::kTornReadWait, time.Waiter());
  bool asked = false;
  auto r = store->UpdateIAMTokens(
      [&](const coreconfig::ReadWriter::Session&) {
        asked = true;
        return std::optional<coreconfig::ReadWriter::IssuedTokens>();
      },
      0ms);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().As<coreconfig::LockBusyError>(), nullptr) << r.error().Message();
  EXPECT_FALSE(asked);
  EXPECT_GE(time.Slept(), sharedfile::kLongestLockWait);
  EXPECT_LT(time.Slept(), sharedfile::kLongestLockWait + 100ms);
}

// A settings object pays the wait for a lock another run keeps at most
// once: later changes go on without it at once, and every change is saved.
TEST(SharedFileWaits, TheSettingsLockIsWaitedForOncePerObject) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  const std::string lockPath = tmp.Join("config.json.lock");
  auto other = platform::FileLock::Acquire(lockPath);
  ASSERT_TRUE(other.ok());
  FakeTime time;
  pluginconfig::pluginConfig config(path, nullptr, lockPath, persistor::kTornReadWait, time.Waiter());
  for (const char* key : {"a", "b", "c", "d"}) EXPECT_FALSE(config.Set(key, key)) << key;
  EXPECT_GE(time.Slept(), 5s);
  EXPECT_LT(time.Slept(), 5100ms);
  EXPECT_EQ(testsupport::ReadFile(path),
            "{\n  \"a\": \"a\",\n  \"b\": \"b\",\n  \"c\": \"c\",\n  \"d\": \"d\"\n}");
}

// A settings file that is empty or cut short and changed a moment ago is a
// write in progress: read again for the torn-read wait, then left to its
// writer. The same file left long ago is moved aside without a wait.
TEST(SharedFileWaits, ACutShortSettingsFileIsLeftToAWriterAtWork) {
  struct Case {
    const char* name;
    std::chrono::hours age;
    std::chrono::milliseconds waited;
    bool movedAside;
  };
  const Case cases[] = {{"just now", 0h, 500ms, false}, {"an hour ago", 1h, 0ms, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string path = tmp.Join("config.json");
    testsupport::WriteFile(path, R"({"region": "nb-ea)");
    age(path, c.age);
    FakeTime time;
    pluginconfig::pluginConfig config(path, nullptr, {}, persistor::kTornReadWait, time.Waiter());
    EXPECT_FALSE(config.Exists("region"));
    EXPECT_EQ(time.Slept(), c.waited);
    size_t aside = 0;
    for (const auto& e : fs::directory_iterator(tmp.Path())) {
      aside += e.path().filename().string().starts_with("config.json.corrupt-");
    }
    EXPECT_EQ(aside, c.movedAside ? 1u : 0u);
    EXPECT_EQ(testsupport::ReadFile(path), c.movedAside ? "{}" : R"({"region": "nb-ea)");
  }
}

// decide may read the store it decides a change of (a refresh that looks at
// the endpoint again); a change asked for from inside it is refused with
// an error that says so, and the handler is told.
TEST(SharedFileWaits, DecideReadsTheStoreAndMayNotChangeIt) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  testsupport::WriteFile(path, R"({"IAMToken": "Bearer a", "IAMRefreshToken": "r", "IAMEndpoint": "e"})");
  Recorder rec;
  auto store = coreconfig::NewCoreConfigFromPath(path, tmp.Join("cf.json"), rec.Handler(), tmp.Join("lock"));
  std::string seen;
  auto r = store->UpdateIAMTokens([&](const coreconfig::ReadWriter::Session& s) {
    seen = store->IAMEndpoint() + " " + s.Token;
    store->SetIAMToken("Bearer inner");
    return std::optional<coreconfig::ReadWriter::IssuedTokens>(
        coreconfig::ReadWriter::IssuedTokens{"Bearer b", "r2", std::chrono::steady_clock::now()});
  });
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(seen, "e Bearer a");
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], path + ": a change was asked for while another change of it was being decided");
  EXPECT_EQ(store->IAMToken(), "Bearer b");
}

// A lock file that is a pipe the user may read but not write is refused at
// once: opening it never waits for a writer.
TEST(SharedFileWaits, ALockThatIsAPipeIsRefusedAtOnce) {
  auto outcome = testsupport::RunUnprivileged([]() -> std::string {
    // A hang here ends the child, and the test fails.
    ::alarm(10);
    TempDir tmp;
    const std::string fifo = tmp.Join("host-config.lock");
    if (::mkfifo(fifo.c_str(), 0444) != 0) return "mkfifo failed";
    auto l = platform::FileLock::Acquire(fifo, 100ms);
    if (l.ok()) return "a pipe was taken as a lock";
    if (l.error().Message() != "open " + fifo + ": not a regular file") return l.error().Message();
    return {};
  });
  if (!outcome.ran) GTEST_SKIP() << "could not drop privileges";
  EXPECT_EQ(outcome.failure, "");
}

}  // namespace
