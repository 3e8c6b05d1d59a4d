// The host configuration store and what only POSIX has: permission bits and
// the umask, symbolic links, pipes and devices.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "support/file_mode.h"
#include "support/test_support.h"
#include "support/unprivileged.h"
#include "unit/sdk/configuration/core_config_fixture.h"

namespace {

using nlohmann::json;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using namespace coreconfigtest;

// Runs under two umasks, 0 and 077. Both rounds expect 0700 on the directory and 0600 on the file,
// so the result cannot depend on the umask alone.
TEST(CoreConfig, MissingFileIsCreatedOwnerOnlyWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{077}}) {
    // The umask is process-wide. The EXPECTs below do not return early, so the old mask is always
    // restored at the end of the round.
    mode_t old = ::umask(mask);
    TempDir tmp;
    Recorder rec;
    // Asking IsLoggedIn is the first question, and it is what creates the missing directory and
    // file.
    EXPECT_FALSE(storeAt(tmp, rec)->IsLoggedIn());
    EXPECT_EQ(testsupport::ModeOf(tmp.Join("home")), 0700u);
    EXPECT_EQ(testsupport::ModeOf(tmp.Join("home/config.json")), 0600u);
    EXPECT_TRUE(rec.errors.empty());
    ::umask(old);
  }
}

// The existing file is made 0644 first. After a token write it must still be 0644: an existing
// file keeps its bits and does not get the 0600 used for new files.
TEST(CoreConfig, TokenWriteBackKeepsTheFilesPermissionBits) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"), kLoggedIn);
  ::chmod(tmp.Join("home/config.json").c_str(), 0644);
  Recorder rec;
  storeAt(tmp, rec)->SetIAMToken("Bearer new");
  EXPECT_TRUE(rec.errors.empty());
  EXPECT_EQ(testsupport::ModeOf(tmp.Join("home/config.json")), 0644u);
}

TEST(CoreConfig, PermissionDeniedGoesToTheHandlerAndNothingIsWritten) {
  // The body runs without privileges because root would ignore mode 0. It returns "" on success or
  // a description of the first check that failed.
  auto outcome = testsupport::RunUnprivileged([]() -> std::string {
    TempDir tmp;
    WriteFile(tmp.Join("home/config.json"), kLoggedIn);
    ::chmod(tmp.Join("home/config.json").c_str(), 0);
    Recorder rec;
    auto store = storeAt(tmp, rec);
    std::string locale = store->Locale();
    store->SetIAMToken("Bearer new");
    ::chmod(tmp.Join("home/config.json").c_str(), 0600);
    if (rec.errors.size() != 2) return "expected two errors, got " + std::to_string(rec.errors.size());
    // Only the first error's text is pinned. It names the operation, the full path and the cause.
    if (rec.errors[0] != "open " + tmp.Join("home/config.json") + ": permission denied") return rec.errors[0];
    if (!locale.empty()) return "locale read from an unreadable file";
    if (ReadFile(tmp.Join("home/config.json")) != kLoggedIn) return "file was changed";
    return "";
  });
  // If privileges cannot be dropped, the body never ran, so the test is skipped instead of
  // passing.
  if (!outcome.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(outcome.failure, "");
}

TEST(CoreConfig, SymlinkedHostFileIsUpdatedAtItsTarget) {
  TempDir tmp;
  WriteFile(tmp.Join("dotfiles/config.json"), kLoggedIn);
  std::filesystem::create_directories(tmp.Join("home"));
  // home/config.json is a symbolic link to dotfiles/config.json.
  std::filesystem::create_symlink(tmp.Join("dotfiles/config.json"), tmp.Join("home/config.json"));
  Recorder rec;
  storeAt(tmp, rec)->SetIAMToken("Bearer new");
  // After the write the link must still be a link, and the new token must be in the target. The
  // write goes through to the target instead of replacing the link with a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(tmp.Join("home/config.json")));
  EXPECT_EQ(json::parse(ReadFile(tmp.Join("dotfiles/config.json")))["IAMToken"], "Bearer new");
}

// A pipe would block the run and a device never end.
TEST(CoreConfig, FilesThatAreNotRegularNameTheFileAndSayWhy) {
  TempDir tmp;
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;
    std::string want;  // after the path
  };
  // A FIFO made in place, and a symbolic link to /dev/zero. The second shows that the type check
  // follows the link to the device it points at.
  const Case cases[] = {
      {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, ": not a regular file"},
      {"endless", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       ": not a regular file"},
  };
  for (const Case& c : cases) {
    std::string path = tmp.Join(c.name + "/config.json");
    std::filesystem::create_directories(tmp.Join(c.name));
    c.make(path);
    Recorder rec;
    // Each case gets its own directory and its own Cloud Foundry path, so the cases cannot see
    // each other's files.
    auto store = coreconfig::NewCoreConfigFromPath(path, tmp.Join(c.name + "/cf.json"), rec.Handler());
    EXPECT_FALSE(store->IsLoggedIn());
    ASSERT_FALSE(rec.errors.empty()) << c.name;
    // The error starts with "read " and the path, and ends with the reason.
    EXPECT_EQ(rec.errors[0], "read " + path + c.want) << c.name;
  }
}

}  // namespace
