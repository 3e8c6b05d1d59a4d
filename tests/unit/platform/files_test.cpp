/*
 * Tests for the platform layer's path splitting, error wording, atomic writes, no-replace rename,
 * Windows home-directory rule and file lock. Each test runs a platform call against a table of
 * cases or a fresh temporary directory. It then checks both the returned value or error and what
 * is left on disk. The lock test runs on a fake clock, whose waiter records how long an acquire
 * would have slept instead of sleeping.
 */
#include "platform/files.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "platform/home.h"
#include "platform/lock.h"
#include "support/fake_time.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The names in a directory, sorted: what a write left behind.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  // Only the directory's own entries are listed, so a temporary file left beside the target shows
  // up as an extra name.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Paths, ParentAndLastComponent) {
  struct Case {
    const char* path;
    const char* parent;
    const char* base;
  } cases[] = {
      {"dir/name", "dir", "name"}, {"name", ".", "name"}, {"/name", "/", "name"},
      {"/a/b/c", "/a/b", "c"},     {"a/b/", "a/b", ""},   {"./x", ".", "x"},
  };
  // A path ending in a separator has an empty base and everything before that slash as parent; a
  // bare name gets "." as parent, as in {"name", ".", "name"}.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ParentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(platform::BaseName(c.path), c.base) << c.path;
  }
}

// A failure reads in our own words, whatever the C library would say.
TEST(Files, FailuresAreInOurOwnWords) {
  struct Case {
    int errnum;
    const char* words;
  } cases[] = {
      {ENOENT, "no such file or directory"}, {EACCES, "permission denied"},
      {ENOSPC, "no space left on device"},   {ELOOP, "too many levels of symbolic links"},
      {EROFS, "read-only file system"},      {-7, "error number -7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::ErrnoWords(c.errnum), c.words);
    // The message is the operation, a space, the path, a colon and the words, so ENOENT gives
    // "open /x/config.json: no such file or directory".
    EXPECT_EQ(platform::FileError("open", "/x/config.json", c.errnum).Message(),
              std::string("open /x/config.json: ") + c.words);
  }
  // A fourth argument takes the place of the errno words, so EISDIR reads "not a regular file"
  // here.
  EXPECT_EQ(platform::FileError("read", "/x", EISDIR, "not a regular file").Message(),
            "read /x: not a regular file");
}

TEST(Files, CreateOnlyNeverReplaces) {
  TempDir tmp;
  std::string path = tmp.Join("config.json");
  ASSERT_FALSE(platform::WriteFileAtomic(path, "first", platform::WriteMode::kCreateOnly));
  // The second create-only write must fail with an exists error, keep "first" and leave no
  // temporary file.
  base::Err err = platform::WriteFileAtomic(path, "second", platform::WriteMode::kCreateOnly);
  EXPECT_TRUE(platform::IsExist(err)) << err.Message();
  EXPECT_EQ(ReadFile(path), "first");
  EXPECT_EQ(namesIn(tmp.Path()), std::vector<std::string>{"config.json"});
}

TEST(Files, RenameNoReplaceKeepsAnExistingName) {
  TempDir tmp;
  WriteFile(tmp.Join("a"), "A");
  WriteFile(tmp.Join("b"), "B");
  // Renaming onto an existing name fails with an exists error and moves nothing, so a is still
  // there to be renamed to c.
  EXPECT_TRUE(platform::IsExist(platform::RenameNoReplace(tmp.Join("a"), tmp.Join("b"))));
  EXPECT_EQ(ReadFile(tmp.Join("b")), "B");
  ASSERT_FALSE(platform::RenameNoReplace(tmp.Join("a"), tmp.Join("c")));
  EXPECT_EQ(ReadFile(tmp.Join("c")), "A");
  EXPECT_FALSE(platform::PathExists(tmp.Join("a")));
}

TEST(Home, WindowsRulePrefersDriveAndPathThenProfile) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  };
  // Drive plus path wins over the profile; HOMEPATH alone is returned as it is; empty values count
  // as unset and fall through to USERPROFILE; nothing set gives an empty string.
  const Case cases[] = {
      {{{"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\ann"}, {"USERPROFILE", "D:\\p"}}, "C:\\Users\\ann"},
      {{{"HOMEPATH", "\\Users\\ann"}}, "\\Users\\ann"},
      {{{"USERPROFILE", "D:\\p"}}, "D:\\p"},
      {{{"HOMEDRIVE", ""}, {"HOMEPATH", ""}, {"USERPROFILE", "D:\\p"}}, "D:\\p"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    // An absent name gives nullopt, unlike a name set to an empty string, so the fourth case tests
    // empty values, not missing ones.
    auto lookup = [&](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(platform::WindowsHomeDir(lookup), c.want);
  }
}

// A save whose target changed while its content was made is rebuilt from
// the target as it is right before the rename; an error abandons it.
TEST(Files, ReplaceAsksAgainBeforeTheRename) {
  TempDir tmp;
  const std::string path = tmp.Join("f");
  WriteFile(path, "base");
  int asked = 0;
  // An empty optional from the callback means the target is unchanged, so the given content goes
  // into place after a single check.
  ASSERT_FALSE(platform::WriteFileAtomic(path, "built from base", platform::WriteMode::kReplace,
                                         [&]() -> base::Result<std::optional<std::string>> {
                                           ++asked;
                                           return std::optional<std::string>();
                                         }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadFile(path), "built from base");

  // Another writer keeps changing the file: each rebuild is asked about
  // again, until the last one goes into place at once.
  asked = 0;
  ASSERT_FALSE(platform::WriteFileAtomic(
      path, "stale", platform::WriteMode::kReplace, [&]() -> base::Result<std::optional<std::string>> {
        ++asked;
        return std::optional<std::string>("rebuilt " + std::to_string(asked));
      }));
  // Four calls, yet the file holds "rebuilt 4": the first three rebuilds are each checked again,
  // and the fourth is written without a fifth call.
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(ReadFile(path), "rebuilt 4");

  base::Err refused = base::NewError("unreadable now");
  base::Err err =
      platform::WriteFileAtomic(path, "never", platform::WriteMode::kReplace,
                                [&]() -> base::Result<std::optional<std::string>> { return refused; });
  // The callback's error comes back as it is, the file keeps "rebuilt 4" and no temporary file
  // remains.
  EXPECT_TRUE(err.Is(refused));
  EXPECT_EQ(ReadFile(path), "rebuilt 4");
  EXPECT_EQ(namesIn(tmp.Path()), std::vector<std::string>{"f"});
}

// A bounded wait for a lock that another holder keeps ends with a time-out
// error after that wait; one that is let go in time is taken. On the fake
// clock: nothing is slept.
TEST(FileLock, BoundedWaitEndsOrTakesTheLock) {
  TempDir tmp;
  const std::string path = tmp.Join("lock");
  auto held = platform::FileLock::Acquire(path);
  ASSERT_TRUE(held.ok()) << held.error().Message();
  testsupport::FakeTime busyTime;
  auto busy = platform::FileLock::Acquire(path, std::chrono::milliseconds(300), busyTime.Waiter());
  ASSERT_FALSE(busy.ok());
  EXPECT_TRUE(platform::IsTimedOut(busy.error())) << busy.error().Message();
  // The fake clock adds up the requested sleeps, so exactly 300 ms means the wait stops at its
  // bound and does not overshoot it.
  EXPECT_EQ(busyTime.Slept(), std::chrono::milliseconds(300));

  testsupport::FakeTime time;
  // At 100 ms on the fake clock, the held lock is replaced by an empty FileLock, which lets it go;
  // the 60 s acquire should then take it.
  time.At(std::chrono::milliseconds(100), [&] { held = platform::FileLock(); });
  auto taken = platform::FileLock::Acquire(path, std::chrono::seconds(60), time.Waiter());
  ASSERT_TRUE(taken.ok()) << taken.error().Message();
  EXPECT_TRUE(taken.value().Held());
  // The acquire must notice the release within 100 ms of it, which limits the gap between its
  // retries.
  EXPECT_GE(time.Slept(), std::chrono::milliseconds(100));
  EXPECT_LT(time.Slept(), std::chrono::milliseconds(200));
}

}  // namespace
