#include "platform/files.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/home.h"
#include "platform/lock.h"
#include "support/file_mode.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t m) : old_(::umask(m)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Names in the directory other than the ones expected: leftovers of a write.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, CreatedFilesAndDirectoriesAreOwnerOnlyWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    ScopedUmask um(mask);
    TempDir tmp;
    std::string dir = tmp.Join("a/b/c");
    ASSERT_FALSE(platform::MakeDirs(dir));
    EXPECT_EQ(testsupport::ModeOf(tmp.Join("a"), false), 0700u) << "umask " << mask;
    EXPECT_EQ(testsupport::ModeOf(dir, false), 0700u) << "umask " << mask;
    ASSERT_FALSE(platform::WriteFileAtomic(dir + "/f.json", "{}"));
    EXPECT_EQ(testsupport::ModeOf(dir + "/f.json", false), 0600u) << "umask " << mask;
    EXPECT_EQ(ReadFile(dir + "/f.json"), "{}");
    EXPECT_FALSE(platform::MakeDirs(dir)) << "an existing directory is fine";
  }
}

TEST(Files, ReplaceLeavesOnlyTheNewContentAndNoTemporaryFile) {
  TempDir tmp;
  std::string path = tmp.Join("config.json");
  WriteFile(path, "old content that is longer than the new one");
  ::chmod(path.c_str(), 0644);
  ASSERT_FALSE(platform::WriteFileAtomic(path, "new"));
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(testsupport::ModeOf(path, false), 0644u);
  EXPECT_EQ(entries(tmp.Path()), std::vector<std::string>{"config.json"});
}

TEST(Files, SymlinkedFileIsReplacedAtItsTarget) {
  TempDir tmp;
  WriteFile(tmp.Join("real/config.json"), "old");
  fs::create_directories(tmp.Join("home"));
  fs::create_symlink("../real/config.json", tmp.Join("home/config.json"));
  ASSERT_FALSE(platform::WriteFileAtomic(tmp.Join("home/config.json"), "new"));
  EXPECT_TRUE(fs::is_symlink(tmp.Join("home/config.json")));
  EXPECT_EQ(ReadFile(tmp.Join("real/config.json")), "new");
  EXPECT_EQ(entries(tmp.Join("real")), std::vector<std::string>{"config.json"});
  EXPECT_EQ(platform::ResolveSymlinks(tmp.Join("home/config.json")), tmp.Join("home/../real/config.json"));
}

// A link whose end is missing is left as it is: nothing is created at its
// target, whichever way the file is written.
TEST(Files, DanglingSymlinkIsNeitherFollowedNorReplaced) {
  TempDir tmp;
  fs::create_directories(tmp.Join("real"));
  fs::create_symlink("real/config.json", tmp.Join("config.json"));
  for (platform::WriteMode mode : {platform::WriteMode::kReplace, platform::WriteMode::kCreateOnly}) {
    base::Err err = platform::WriteFileAtomic(tmp.Join("config.json"), "{}", mode);
    EXPECT_TRUE(platform::IsNotExist(err));
    EXPECT_EQ(err.Message(), "open " + tmp.Join("config.json") + ": no such file or directory");
  }
  EXPECT_TRUE(fs::is_symlink(tmp.Join("config.json")));
  EXPECT_TRUE(fs::is_empty(tmp.Join("real")));
  EXPECT_EQ(entries(tmp.Path()), (std::vector<std::string>{"config.json", "real"}));
}

// A save clears away the temporary files of its own name that a killed
// save left, and nothing else: not one a live writer still holds (its lock
// is taken), not another file's, not a name of another shape.
TEST(Files, SaveRemovesOnlyAbandonedTemporaryFilesOfItsOwnName) {
  TempDir tmp;
  const std::string abandoned = ".config.json.tmp-0123456789abcdef";
  const std::string inUse = ".config.json.tmp-fedcba9876543210";
  const std::vector<std::string> others = {".other.json.tmp-0123456789abcdef", ".config.json.tmp-0123",
                                           ".config.json.tmp-0123456789ABCDEF",
                                           "config.json.tmp-0123456789abcdef"};
  for (const auto& name : others) WriteFile(tmp.Join(name), "x");
  WriteFile(tmp.Join(abandoned), "half a fi");
  WriteFile(tmp.Join(inUse), "being writ");
  int held = ::open(tmp.Join(inUse).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_FALSE(platform::WriteFileAtomic(tmp.Join("config.json"), "{}"));
  std::vector<std::string> want = others;
  want.push_back("config.json");
  want.push_back(inUse);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(tmp.Path()), want);

  ::close(held);
  ASSERT_FALSE(platform::WriteFileAtomic(tmp.Join("config.json"), "{}"));
  EXPECT_FALSE(fs::exists(tmp.Join(inUse)));
}

TEST(Files, ErrorsTellMissingFromDenied) {
  TempDir tmp;
  base::Result<std::string> missing = platform::ReadFile(tmp.Join("nope.json"));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(platform::IsNotExist(missing.error()));
  EXPECT_FALSE(platform::IsPermissionError(missing.error()));
  EXPECT_EQ(missing.error().Message(), "open " + tmp.Join("nope.json") + ": no such file or directory");

  WriteFile(tmp.Join("f"), "x");
  base::Err notDir = platform::MakeDirs(tmp.Join("f/sub"));
  EXPECT_TRUE(notDir);
  EXPECT_FALSE(platform::IsPermissionError(notDir));

  auto outcome = testsupport::RunUnprivileged([]() -> std::string {
    TempDir own;
    WriteFile(own.Join("locked.json"), "{}");
    ::chmod(own.Join("locked.json").c_str(), 0);
    base::Result<std::string> r = platform::ReadFile(own.Join("locked.json"));
    if (r.ok() || !platform::IsPermissionError(r.error()))
      return "reading a chmod-000 file: " + r.error().Message();
    ::chmod(own.Path().c_str(), 0500);
    base::Err w = platform::WriteFileAtomic(own.Join("new.json"), "{}");
    ::chmod(own.Path().c_str(), 0700);
    if (!platform::IsPermissionError(w)) return "writing into a read-only directory: " + w.Message();
    return "";
  });
  if (!outcome.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(outcome.failure, "");
}

TEST(Home, PosixUsesHOMEThenTheUserDatabase) {
  {
    testsupport::ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(platform::UserHomeDir(), "/home/ann");
  }
  struct passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  // A relative HOME counts as none: files would go below the current directory.
  for (const char* value : {static_cast<const char*>(nullptr), "", "rel/dir", ".", "~"}) {
    testsupport::ScopedEnv home("HOME", value);
    EXPECT_EQ(platform::UserHomeDir(), pw->pw_dir) << (value ? value : "unset");
  }
}

TEST(Files, DirectoryDepthIsTheSystemsNotTheStacks) {
  TempDir tmp;
  // Every level of a deep path is made.
  std::string deep = tmp.Path();
  for (int i = 0; i < 300; ++i) deep += "/d";
  ASSERT_FALSE(platform::MakeDirs(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  // Far deeper than that: refused at once with the system's own error.
  std::string deeper = tmp.Path();
  for (int i = 0; i < 50000; ++i) deeper += "/d";
  base::Err err = platform::MakeDirs(deeper);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.As<platform::FileError>()->Errno(), ENAMETOOLONG);
  // A umask that takes every bit still leaves the owner's.
  ScopedUmask um(0777);
  ASSERT_FALSE(platform::MakeDirs(tmp.Join("x/y")));
  EXPECT_EQ(testsupport::ModeOf(tmp.Join("x"), false), 0700u);
  EXPECT_EQ(testsupport::ModeOf(tmp.Join("x/y"), false), 0700u);
}

// A fifo, a link to a device, a directory, a file of 101 bytes ("big") and
// one of 100 ("fits"), for the readers bounded at 100 bytes.
void makeFilesOfEveryKind(const TempDir& tmp) {
  ASSERT_EQ(::mkfifo(tmp.Join("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tmp.Join("zero"));
  fs::create_directory(tmp.Join("dir"));
  WriteFile(tmp.Join("big"), std::string(101, 'x'));
  WriteFile(tmp.Join("fits"), std::string(100, 'x'));
}

TEST(Files, OnlyRegularFilesOfBoundedSizeAreRead) {
  TempDir tmp;
  ASSERT_NO_FATAL_FAILURE(makeFilesOfEveryKind(tmp));
  const std::pair<std::string, std::string> cases[] = {
      {"fifo", "not a regular file"},
      {"zero", "not a regular file"},
      {"dir", "not a regular file"},
      {"big", "larger than 100 bytes"},
  };
  for (const auto& [name, why] : cases) {
    base::Result<std::string> r = platform::ReadFile(tmp.Join(name), 100);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error().Message(), "read " + tmp.Join(name) + ": " + why);
  }
  EXPECT_EQ(platform::ReadFile(tmp.Join("fits"), 100).value_or(""), std::string(100, 'x'));
}

// Files a library opens on its own are checked without being opened.
TEST(Files, CheckedWithoutOpeningRegularFilesAndDirectories) {
  TempDir tmp;
  ASSERT_NO_FATAL_FAILURE(makeFilesOfEveryKind(tmp));
  fs::create_symlink(tmp.Join("fits"), tmp.Join("link"));
  struct Case {
    const char* name;
    const char* asFile;  // CheckRegularFile(100): empty when accepted
    const char* asDir;   // CheckDirectory
  };
  const Case cases[] = {
      {"fifo", "not a regular file", "not a directory"},
      {"zero", "not a regular file", "not a directory"},
      {"dir", "not a regular file", ""},
      {"big", "larger than 100 bytes", "not a directory"},
      {"fits", "", "not a directory"},
      {"link", "", "not a directory"},
      {"missing", "no such file or directory", "no such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Err file = platform::CheckRegularFile(tmp.Join(c.name), 100);
    base::Err dir = platform::CheckDirectory(tmp.Join(c.name));
    // The messages name the path: "open <path>: not a regular file".
    EXPECT_EQ(file ? file.Message().substr(file.Message().find(": ") + 2) : "", c.asFile);
    EXPECT_EQ(dir ? dir.Message().substr(dir.Message().find(": ") + 2) : "", c.asDir);
  }
  EXPECT_TRUE(platform::IsNotExist(platform::CheckRegularFile(tmp.Join("missing"), 100)));
  EXPECT_TRUE(platform::IsCharacterDevice(tmp.Join("zero")));
  EXPECT_FALSE(platform::IsCharacterDevice(tmp.Join("fifo")));
  EXPECT_FALSE(platform::IsCharacterDevice(tmp.Join("fits")));
}

// A save made as another user (root, say) must hand the user back a file
// they can still use; a file the user made read-only is not replaced.
TEST(Files, ReplacementKeepsOwnerGroupAndMode) {
  TempDir tmp;
  std::string path = tmp.Join("config.json");
  for (mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0600}}) {
    WriteFile(path, "old");
    ::chmod(path.c_str(), mode);
    ASSERT_FALSE(platform::WriteFileAtomic(path, "new"));
    EXPECT_EQ(testsupport::ModeOf(path, false), mode);
  }
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_FALSE(platform::WriteFileAtomic(path, "as root"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(ReadFile(path), "as root");
  }

  auto outcome = testsupport::RunUnprivileged([]() -> std::string {
    TempDir own;
    std::string p = own.Join("config.json");
    WriteFile(p, "kept");
    ::chmod(p.c_str(), 0400);
    base::Err w = platform::WriteFileAtomic(p, "new");
    if (!platform::IsPermissionError(w)) return "replacing a 0400 file: " + w.Message();
    if (w.Message() != "open " + p + ": permission denied") return "message: " + w.Message();
    if (ReadFile(p) != "kept") return "content changed";
    // A failed first save names the file the user knows, not a temporary one.
    ::chmod(own.Path().c_str(), 0500);
    base::Err c = platform::WriteFileAtomic(own.Join("new.json"), "{}");
    ::chmod(own.Path().c_str(), 0700);
    if (c.Message() != "open " + own.Join("new.json") + ": permission denied")
      return "message: " + c.Message();
    return "";
  });
  if (!outcome.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(outcome.failure, "");
}

// Owner and mode are taken right before the rename: a chmod (or, as root,
// a chown) that another program makes while the save writes its temporary
// file stands.
TEST(Files, OwnerAndModeChangedDuringASaveStand) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0644);
  const bool root = ::geteuid() == 0;
  ASSERT_FALSE(platform::WriteFileAtomic(path, "new", platform::WriteMode::kReplace,
                                         [&]() -> base::Result<std::optional<std::string>> {
                                           ::chmod(path.c_str(), 0600);
                                           if (root) {
                                             EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                                           }
                                           return std::optional<std::string>();
                                         }));
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(testsupport::ModeOf(path, false), 0600u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
}

// Where links are not followed, a link is never read or written through:
// a read says it is a link, a save puts a file of its own in its place and
// a move moves the link; the file it points at keeps its name and bytes.
TEST(Files, LinksThatAreNotFollowedAreReplacedNeverWrittenThrough) {
  TempDir tmp;
  const std::string victim = tmp.Join("victim");
  const std::string link = tmp.Join("note.json");
  WriteFile(victim, "not ours");
  fs::create_symlink(victim, link);
  base::Result<std::string> read =
      platform::ReadFile(link, platform::kMaxFileSize, platform::FinalLink::kNotFollowed);
  ASSERT_FALSE(read.ok());
  EXPECT_TRUE(platform::IsSymlink(read.error()));
  EXPECT_EQ(read.error().Message(), "open " + link + ": a symbolic link");
  ASSERT_FALSE(platform::WriteFileAtomic(link, "note", platform::WriteMode::kReplace, {},
                                         platform::FinalLink::kNotFollowed));
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(link), "note");
  EXPECT_EQ(testsupport::ModeOf(link, false), 0600u);
  EXPECT_EQ(ReadFile(victim), "not ours");

  fs::remove(link);
  fs::create_symlink(victim, link);
  ASSERT_FALSE(platform::RenameNoReplace(link, tmp.Join("aside")));
  EXPECT_TRUE(fs::is_symlink(tmp.Join("aside")));
  EXPECT_EQ(ReadFile(victim), "not ours");
  EXPECT_EQ(entries(tmp.Path()), (std::vector<std::string>{"aside", "victim"}));
}

// A run as root in a directory of another user (sudo keeps HOME) makes
// directories, files and lock files that the user owns, so that the user's
// own runs can open them; in its own directories nothing changes.
TEST(Files, WhatRootMakesInAUsersDirectoryIsTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  TempDir tmp;
  const std::string user = tmp.Join("user");
  fs::create_directories(user);
  ASSERT_EQ(::chown(user.c_str(), 65534, 65534), 0);
  ASSERT_FALSE(platform::MakeDirs(user + "/plugins/scrutor-service"));
  ASSERT_FALSE(platform::WriteFileAtomic(user + "/plugins/scrutor-service/config.json", "{}"));
  auto lock = platform::FileLock::Acquire(user + "/plugins/scrutor-service/host-config.lock");
  ASSERT_TRUE(lock.ok()) << lock.error().Message();
  for (const char* made : {"/plugins", "/plugins/scrutor-service", "/plugins/scrutor-service/config.json",
                           "/plugins/scrutor-service/host-config.lock"}) {
    struct stat st {};
    ASSERT_EQ(::lstat((user + made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, 65534u) << made;
    EXPECT_EQ(st.st_gid, 65534u) << made;
  }
  ASSERT_FALSE(platform::WriteFileAtomic(tmp.Join("own.json"), "{}"));
  struct stat st {};
  ASSERT_EQ(::stat(tmp.Join("own.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

// A run as root in a user's configuration home walks to the directory of a
// file once and works relative to it from then on: a part of the path that
// the user swaps for a link to root's files after the walk (the moment the
// hook marks) leads neither a read nor a write there. Root's files stay
// unread and untouched, whichever operation the swap meets.
class SwappedAfterTheWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root: the run must act as another user than the home's owner";
    fs::create_directories(home_ + "/.nimbracloud");
    fs::create_directories(roots_);
    WriteFile(home_ + "/.nimbracloud/config.json", "users");
    WriteFile(roots_ + "/config.json", "roots");
    for (const std::string& p : {home_, home_ + "/.nimbracloud", home_ + "/.nimbracloud/config.json"}) {
      ASSERT_EQ(::chown(p.c_str(), kUser, kUser), 0) << p;
    }
  }
  void TearDown() override { platform::SetReachedHookForTesting({}); }

  // Swaps once, at the moment between the walk and the use.
  void SwapAfterTheWalk(std::function<void()> swap) {
    platform::SetReachedHookForTesting([swap = std::move(swap), done = false]() mutable {
      if (done) return;
      done = true;
      swap();
    });
  }
  // The directory of the configuration becomes a link to root's.
  void SwapTheDirectory() {
    SwapAfterTheWalk([this] {
      fs::rename(home_ + "/.nimbracloud", home_ + "/moved");
      fs::create_directory_symlink(roots_, home_ + "/.nimbracloud");
    });
  }
  // Puts the user's directory back where the swap took it from.
  void UndoTheDirectorySwap() {
    fs::remove(home_ + "/.nimbracloud");
    fs::rename(home_ + "/moved", home_ + "/.nimbracloud");
  }
  // The file itself becomes a link to root's: a symbolic one, or a hard
  // one (which a system without link protection lets a user make).
  void SwapTheFile(bool hard = false) {
    SwapAfterTheWalk([this, hard] {
      fs::rename(path_, home_ + "/.nimbracloud/moved.json");
      if (hard) {
        fs::create_hard_link(roots_ + "/config.json", path_);
      } else {
        fs::create_symlink(roots_ + "/config.json", path_);
      }
    });
  }
  void ExpectRootsUntouched() {
    EXPECT_EQ(ReadFile(roots_ + "/config.json"), "roots");
    EXPECT_EQ(entries(roots_), std::vector<std::string>{"config.json"});
  }

  static constexpr uid_t kUser = 65534;
  TempDir tmp_;
  const std::string home_ = tmp_.Join("home");
  const std::string roots_ = tmp_.Join("roots");
  const std::string path_ = home_ + "/.nimbracloud/config.json";
};

TEST_F(SwappedAfterTheWalk, ReadsNeverReturnRootsFile) {
  SwapTheDirectory();
  auto read = platform::ReadFile(path_, platform::kMaxFileSize, platform::FinalLink::kFollow, home_);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(read.value(), "users");  // from the directory walked to

  UndoTheDirectorySwap();
  for (bool hard : {false, true}) {
    for (platform::FinalLink link : {platform::FinalLink::kFollow, platform::FinalLink::kNotFollowed}) {
      // What the swapped-in link leads to is judged by what was opened:
      // root's is refused.
      SwapTheFile(hard);
      auto again = platform::ReadFile(path_, platform::kMaxFileSize, link, home_);
      EXPECT_FALSE(again.ok()) << hard << ": " << again.value();
      fs::remove(path_);
      fs::rename(home_ + "/.nimbracloud/moved.json", path_);
    }
  }
  ExpectRootsUntouched();
}

TEST_F(SwappedAfterTheWalk, SavesLandInTheDirectoryWalkedTo) {
  for (platform::FinalLink link : {platform::FinalLink::kFollow, platform::FinalLink::kNotFollowed}) {
    if (fs::is_symlink(home_ + "/.nimbracloud")) UndoTheDirectorySwap();
    SwapTheDirectory();
    ASSERT_FALSE(
        platform::WriteFileAtomic(path_, "saved", platform::WriteMode::kReplace, {}, link, nullptr, home_));
    EXPECT_EQ(ReadFile(home_ + "/moved/config.json"), "saved");
    ExpectRootsUntouched();
  }
}

TEST_F(SwappedAfterTheWalk, ASwappedFileIsReplacedNeverWrittenThrough) {
  for (bool hard : {false, true}) {
    for (platform::FinalLink link : {platform::FinalLink::kFollow, platform::FinalLink::kNotFollowed}) {
      SwapTheFile(hard);
      ASSERT_FALSE(
          platform::WriteFileAtomic(path_, "saved", platform::WriteMode::kReplace, {}, link, nullptr, home_));
      EXPECT_FALSE(fs::is_symlink(path_));
      EXPECT_EQ(ReadFile(path_), "saved");
      struct stat st {};
      ASSERT_EQ(::stat(path_.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kUser) << hard;  // the home owner's file, not root's
      ExpectRootsUntouched();
      fs::rename(home_ + "/.nimbracloud/moved.json", path_);
    }
  }
}

TEST_F(SwappedAfterTheWalk, LocksAndMovesAsideStayInTheDirectoryWalkedTo) {
  SwapTheDirectory();
  auto lock = platform::FileLock::Acquire(home_ + "/.nimbracloud/config.json.lock", std::chrono::seconds(1),
                                          base::Waiter::System(), home_);
  ASSERT_TRUE(lock.ok()) << lock.error().Message();
  EXPECT_TRUE(fs::exists(home_ + "/moved/config.json.lock"));
  ExpectRootsUntouched();

  UndoTheDirectorySwap();
  SwapTheDirectory();
  // The file's own directory was reached before the swap; the new name's,
  // reached after it, is root's through a link and refused.
  EXPECT_TRUE(platform::RenameNoReplace(path_, path_ + ".corrupt", home_));
  EXPECT_EQ(ReadFile(home_ + "/moved/config.json"), "users");
  ExpectRootsUntouched();
}

// Without a swap the walk changes nothing of what the user set up: a link
// to a file of the user's in a directory of the user's is read and written
// at its end, one to root's is refused.
TEST_F(SwappedAfterTheWalk, LinksToTheOwnersFilesAreFollowedOthersRefused) {
  const std::string own = home_ + "/elsewhere/real.json";
  fs::create_directories(home_ + "/elsewhere");
  WriteFile(own, "own");
  ASSERT_EQ(::chown((home_ + "/elsewhere").c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chown(own.c_str(), kUser, kUser), 0);
  fs::remove(path_);
  fs::create_symlink("../elsewhere/real.json", path_);
  auto read = platform::ReadFile(path_, platform::kMaxFileSize, platform::FinalLink::kFollow, home_);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(read.value(), "own");
  ASSERT_FALSE(platform::WriteFileAtomic(path_, "saved", platform::WriteMode::kReplace, {},
                                         platform::FinalLink::kFollow, nullptr, home_));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(ReadFile(own), "saved");
  EXPECT_FALSE(platform::CheckWritable(path_, home_));

  // A file of the user's in a directory of root's: a rename there could
  // replace root's entries, so the save is refused, and found impossible
  // before anything that cannot be undone.
  WriteFile(roots_ + "/users.json", "own");
  ASSERT_EQ(::chown((roots_ + "/users.json").c_str(), kUser, kUser), 0);
  fs::remove(path_);
  fs::create_symlink(roots_ + "/users.json", path_);
  EXPECT_TRUE(platform::CheckWritable(path_, home_));
  EXPECT_TRUE(platform::WriteFileAtomic(path_, "saved", platform::WriteMode::kReplace, {},
                                        platform::FinalLink::kFollow, nullptr, home_));
  EXPECT_EQ(ReadFile(roots_ + "/users.json"), "own");
  fs::remove(roots_ + "/users.json");

  fs::remove(path_);
  fs::create_symlink(roots_ + "/config.json", path_);
  EXPECT_FALSE(platform::ReadFile(path_, platform::kMaxFileSize, platform::FinalLink::kFollow, home_).ok());
  EXPECT_TRUE(platform::WriteFileAtomic(path_, "saved", platform::WriteMode::kReplace, {},
                                        platform::FinalLink::kFollow, nullptr, home_));
  ExpectRootsUntouched();
}

// A lock file that another user made (a run as root) is still locked
// through a descriptor for reading when this user may read it.
TEST(FileLock, ALockFileOfAnotherUserIsStillLocked) {
  TempDir tmp;
  const std::string path = tmp.Join("host-config.lock");
  WriteFile(path, "");
  ::chmod(path.c_str(), 0644);
  ::chmod(tmp.Path().c_str(), 0755);
  auto outcome = testsupport::RunUnprivileged([&]() -> std::string {
    auto lock = platform::FileLock::Acquire(path, std::chrono::seconds(5));
    return lock.ok() ? "" : lock.error().Message();
  });
  if (!outcome.ran) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(outcome.failure, "");
}

}  // namespace
