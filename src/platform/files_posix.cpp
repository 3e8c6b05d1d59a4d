#include "platform/files.h"
#include "platform/owner_posix.h"
#include "platform/paths.h"
#include "platform/reach_posix.h"
#include "platform/temp_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <fmt/format.h>

namespace platform {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kDirMode = 0700;

base::Err fileError(std::string op, std::string path, int errnum) {
  return base::Make<FileError>(std::move(op), std::move(path), errnum);
}

#ifdef O_PATH
constexpr int kLook = O_PATH | O_CLOEXEC;  // needs no read permission; O_NOFOLLOW opens a link itself
#else
constexpr int kLook = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
#endif

std::function<void()>& reachedHook() {
  static std::function<void()> hook;
  return hook;
}

bool isBelow(const std::string& home, const std::string& path) {
  return !home.empty() && path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
         path[home.size()] == '/';
}

// The owner of home when this process acts as someone else; none when it
// is the owner or home cannot be examined (nothing to guard then).
std::optional<uid_t> foreignOwner(const std::string& home) {
  struct stat st;
  if (home.empty() || ::stat(home.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return std::nullopt;
  return st.st_uid;
}

base::Err refusal(const std::string& part, const char* why) {
  return base::Make<FileError>("open", part, EACCES, why);
}

constexpr const char* kForeignLink = "a link to a file of another user than the configuration home's owner";

// Opens dir, which is home or below it, one part at a time relative to the
// part before it without following links; a link is passed only when what
// was opened through it belongs to owner. Missing parts are made when make
// is set, else they end the walk with an IsNotExist error. dfd receives the
// descriptor of dir.
base::Err walkFromHome(const std::string& home, const std::string& dir, uid_t owner, bool make, int& dfd) {
  dfd = ::open(home.c_str(), kLook | O_DIRECTORY);
  if (dfd < 0) return fileError("open", home, errno);
  size_t pos = home.size() + 1;
  while (pos <= dir.size()) {
    size_t end = dir.find('/', pos);
    if (end == std::string::npos) end = dir.size();
    std::string name = dir.substr(pos, end - pos);
    const std::string part = dir.substr(0, end);
    pos = end + 1;
    if (name.empty() || name == ".") continue;
    auto fail = [&](base::Err err) {
      ::close(dfd);
      dfd = -1;
      return err;
    };
    if (name == "..") return fail(refusal(part, "a path that leaves the configuration home"));
    int fd = ::openat(dfd, name.c_str(), kLook | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && make) {
      if (::mkdirat(dfd, name.c_str(), kDirMode) == 0) {
        ::fchmodat(dfd, name.c_str(), kDirMode, 0);
        HandToDirectoryOwnerAt(dfd, name.c_str());
      } else if (errno != EEXIST) {
        return fail(fileError("mkdir", part, errno));
      }
      fd = ::openat(dfd, name.c_str(), kLook | O_NOFOLLOW);
    }
    bool link = fd < 0 && errno == ELOOP;
    if (fd < 0 && !link) return fail(fileError(make ? "mkdir" : "open", part, errno));
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      ::close(fd);
      link = true;
    }
    if (link) {
      // What the link leads to is judged by what was opened through it.
      fd = ::openat(dfd, name.c_str(), kLook);
      if (fd < 0) return fail(refusal(part, "a link that leads nowhere"));
      if (::fstat(fd, &st) != 0 || st.st_uid != owner) {
        ::close(fd);
        return fail(refusal(part, kForeignLink));
      }
    }
    ::close(dfd);
    dfd = fd;
  }
  struct stat st;
  if (::fstat(dfd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    ::close(dfd);
    dfd = -1;
    return base::Make<FileError>(make ? "mkdir" : "open", dir, ENOTDIR, "not a directory");
  }
  return {};
}

base::Err writeAll(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fileError("write", path, errno);
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// A temporary file's writer holds an exclusive flock on it from the moment
// it exists until it has been renamed into place or removed, so a temporary
// file whose lock can be taken has no live writer: it is what a killed run
// left behind.
// Removes the temporary files of this name that no live writer holds: the
// leftovers of a run killed in the middle of a save. Only regular files of
// this user are considered; one whose lock cannot be taken is in use.
void removeStaleTemps(const Reached& at, const std::string& name) {
  int dfd = ::openat(at.dir, at.Dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* d = ::fdopendir(dfd);
  if (d == nullptr) {
    ::close(dfd);
    return;
  }
  std::vector<std::string> stale;
  while (const struct dirent* e = ::readdir(d)) {
    if (IsTempFileName(e->d_name, name)) stale.emplace_back(e->d_name);
  }
  for (const std::string& entry : stale) {
    int fd = ::openat(dfd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dfd, entry.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(d);
}

// Opens a new, empty temporary file beside the target and takes its lock.
// O_EXCL guarantees the file is ours and has never been visible with wider
// permissions. Failures name the file the caller asked for: the temporary
// name means nothing to the user.
base::Result<std::string> createTemp(const Reached& at, const std::string& name, int& fd,
                                     const std::string& shownPath) {
  // One generator per thread: a shared one would be a data race.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TempFileName(name, rng());
    fd = ::openat(at.dir, at.Entry(temp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  kFileMode);
    if (fd < 0) {
      if (errno != EEXIST) return fileError("open", shownPath, errno);
      continue;
    }
    // A file system without flock leaves the file unlocked; then no clean-up
    // can lock it either, so none removes it.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A clean-up may have taken the lock between our create and our lock,
    // and removed the name: start again with another.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return temp;
    ::close(fd);
  }
  return fileError("open", shownPath, EEXIST);
}

// Gives the new file the owner, group and permission bits of the one it
// replaces, so that a save made as another user (root, say) hands the user
// back a file they can still use. The owner is changed first: a change of
// owner clears the set-id bits.
void takeOverOwnership(int fd, const struct stat& old) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  if (st.st_uid != old.st_uid || st.st_gid != old.st_gid) {
    // Only a privileged process may give a file away; an ordinary one keeps
    // what it can (the group it belongs to).
    int rc = ::fchown(fd, old.st_uid, old.st_gid);
    if (rc != 0) rc = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)rc;
  }
  ::fchmod(fd, old.st_mode & 07777);
}

// Makes the rename itself durable; a failure here loses nothing that the
// caller could act on, so it is not reported.
void syncDir(const Reached& at) {
  int dfd = ::openat(at.dir, at.Dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

// Whether the directory holds an entry of this name.
bool entryExists(const Reached& at, const std::string& name) {
  struct stat st;
  return ::fstatat(at.dir, at.Entry(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames one entry of the directory over another: by path, as any other
// program's save does, where the directory was not opened.
int renameIn(const Reached& at, const std::string& from, const std::string& to) {
  if (!at.guarded) return ::rename(at.Entry(from).c_str(), at.Entry(to).c_str());
  return ::renameat(at.dir, from.c_str(), at.dir, to.c_str());
}

// Puts the finished temporary file in place of the target, both names in
// the directory reached.
base::Err install(const Reached& at, const std::string& temp, const std::string& target, WriteMode mode,
                  const std::string& shownPath) {
  if (mode == WriteMode::kReplace) {
    if (renameIn(at, temp, target) != 0) return fileError("rename", shownPath, errno);
    return {};
  }
  // link() refuses to replace, which rename() cannot be told to do portably.
  if (::linkat(at.dir, at.Entry(temp).c_str(), at.dir, at.Entry(target).c_str(), 0) == 0) {
    ::unlinkat(at.dir, at.Entry(temp).c_str(), 0);
    return {};
  }
  int e = errno;
  if (e == EEXIST) return fileError("create", shownPath, EEXIST);
  // File systems without hard links: check, then rename (a narrow race).
  if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EMLINK || e == ENOSYS) {
    if (entryExists(at, target)) return fileError("create", shownPath, EEXIST);
    if (renameIn(at, temp, target) != 0) return fileError("rename", shownPath, errno);
    return {};
  }
  return fileError("link", shownPath, e);
}

// Whether a failed create or rename of the temporary file says that no
// rename can replace this file, while the file itself may still take a
// write: a directory this user may not write, a file mounted on its own.
bool renameImpossible(const base::Err& err) {
  const auto* f = err.As<FileError>();
  if (f == nullptr) return false;
  switch (f->Errno()) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case EXDEV:
    case EROFS:
      return true;
    default:
      return false;
  }
}

// Rewrites the file in place, for one that no rename can replace: asks
// recheck once more right before, then truncates, writes and syncs. Opening
// never waits, and only a regular file is written; in a run in another
// user's home, only one of the home's owner.
base::Err writeInPlace(const Reached& at, const std::string& shownPath, std::string_view content,
                       const Recheck& recheck, bool follow) {
  int fd = ::openat(at.dir, at.Entry(at.name).c_str(),
                    O_WRONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return fileError("open", shownPath, errno);
  auto fail = [&](base::Err err) {
    ::close(fd);
    return err;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(fileError("open", shownPath, errno));
  if (!S_ISREG(st.st_mode))
    return fail(base::Make<FileError>("open", shownPath, EINVAL, "not a regular file"));
  if (at.guarded && st.st_uid != at.owner) return fail(refusal(shownPath, kForeignLink));
  std::string latest(content);
  if (recheck) {
    base::Result<std::optional<std::string>> again = recheck();
    if (!again.ok()) return fail(again.error());
    if (again.value()) latest = std::move(*again.value());
  }
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
    return fail(fileError("write", shownPath, errno));
  if (base::Err err = writeAll(fd, latest, shownPath)) return fail(err);
  if (::fsync(fd) != 0) return fail(fileError("sync", shownPath, errno));
  ::close(fd);
  return {};
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ModifiedAt(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

base::Err CheckWritable(const std::string& path, const std::string& home) {
  std::string target = ResolveSymlinks(path);
  if (target != path && !home.empty()) {
    Reached at;
    if (base::Err err = ReachFile(home, target, false, at, true)) return err;
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return {};
  if (errno != ENOENT) return fileError("open", path, errno);
  if (::faccessat(AT_FDCWD, platform::ParentPath(target).c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  return fileError("open", path, errno);
}

base::Err CheckNoForeignLinks(const std::string& home, const std::string& path) {
  if (!isBelow(home, path)) return {};
  int dfd = ::open(home.c_str(), kLook | O_DIRECTORY);
  if (dfd < 0) return {};
  struct stat st;
  if (::fstat(dfd, &st) != 0 || st.st_uid == ::geteuid()) {
    ::close(dfd);
    return {};
  }
  const uid_t owner = st.st_uid;
  size_t pos = home.size() + 1;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(pos, end - pos);
    const std::string part = path.substr(0, end);
    pos = end + 1;
    if (name.empty() || name == ".") continue;
    auto refuse = [&](const char* why) {
      ::close(dfd);
      return base::Make<FileError>("open", part, EACCES, why);
    };
    if (name == "..") return refuse("a path that leaves the configuration home");
    int fd = ::openat(dfd, name.c_str(), kLook | O_NOFOLLOW);
    bool link = fd < 0 && errno == ELOOP;
    if (fd < 0 && !link) break;  // nothing there (yet): nothing is followed
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      ::close(fd);
      link = true;
    }
    if (link) {
      // What the link leads to is judged by what was opened through it.
      fd = ::openat(dfd, name.c_str(), kLook);
      if (fd < 0) return refuse("a link that leads nowhere");
      if (::fstat(fd, &st) != 0 || st.st_uid != owner) {
        ::close(fd);
        return refuse("a link to a file of another user than the configuration home's owner");
      }
    }
    ::close(dfd);
    dfd = fd;
  }
  ::close(dfd);
  return {};
}

void SetReachedHookForTesting(std::function<void()> hook) {
  reachedHook() = std::move(hook);
}

Reached::~Reached() {
  if (dir >= 0) ::close(dir);
}

base::Err ReachFile(const std::string& home, const std::string& path, bool make, Reached& out, bool linkEnd) {
  const std::string dir = platform::ParentPath(path);
  out.parent = dir;
  out.name = platform::BaseName(path);
  std::optional<uid_t> owner = foreignOwner(home);
  if (owner && !linkEnd && isBelow(home, path)) {
    if (base::Err err = walkFromHome(home, dir, *owner, make, out.dir)) return err;
  } else if (owner && linkEnd) {
    // The end of a link kept in the home: its directory, as opened, must
    // be the owner's, so that whatever its path leads to later, nothing is
    // made or replaced elsewhere.
    out.dir = ::open(dir.c_str(), kLook | O_DIRECTORY);
    if (out.dir < 0) return fileError("open", path, errno);
    struct stat st;
    if (::fstat(out.dir, &st) != 0 || st.st_uid != *owner) {
      return refusal(path, "a link to a directory of another user than the configuration home's owner");
    }
  } else {
    return make ? MakeDirs(dir) : base::Err();
  }
  out.guarded = true;
  out.owner = *owner;
  if (reachedHook()) reachedHook()();
  return {};
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

base::Err MakeDirs(const std::string& dir, const std::string& home) {
  if (dir.empty()) return {};
  if (std::optional<uid_t> owner = foreignOwner(home); owner && isBelow(home, dir)) {
    int dfd = -1;
    base::Err err = walkFromHome(home, dir, *owner, true, dfd);
    if (dfd >= 0) ::close(dfd);
    return err;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? base::Err() : fileError("mkdir", dir, ENOTDIR);
  }
  // No path the system accepts is longer; walking a longer one would only
  // repeat the same failure once per component.
  if (dir.size() >= PATH_MAX) return fileError("mkdir", dir, ENAMETOOLONG);
    // From the top down, one component at a time, each made and entered
    // relative to its parent's descriptor: the system never walks the whole
    // path again, so the work grows with the depth, not its square.
#ifdef O_PATH
  constexpr int kDirOpen = O_PATH | O_DIRECTORY | O_CLOEXEC;  // needs no read permission
#else
  constexpr int kDirOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  int fd = ::open(dir[0] == '/' ? "/" : ".", kDirOpen);
  if (fd < 0) return fileError("mkdir", dir, errno);
  size_t pos = 0;
  while (pos < dir.size()) {
    size_t end = dir.find('/', pos);
    if (end == std::string::npos) end = dir.size();
    std::string name = dir.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;
    auto fail = [&](int e) {
      ::close(fd);
      return fileError("mkdir", dir.substr(0, end), e);
    };
    if (::mkdirat(fd, name.c_str(), kDirMode) == 0) {
      // The umask may have taken bits away; the owner needs all three.
      ::fchmodat(fd, name.c_str(), kDirMode, 0);
      HandToDirectoryOwnerAt(fd, name.c_str());
    } else if (errno != EEXIST) {
      return fail(errno);
    }
    int next = ::openat(fd, name.c_str(), kDirOpen);
    // EEXIST above and not a directory here: a file where a directory belongs.
    if (next < 0) return fail(errno);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
  return {};
}

base::Result<std::string> ReadFile(const std::string& path, size_t maxSize, FinalLink link,
                                   const std::string& home) {
  // Non-blocking, so that opening a pipe nobody writes to returns at once;
  // what was opened is then checked before a byte is read.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link == FinalLink::kFollow ? 0 : O_NOFOLLOW);
  std::optional<uid_t> mustOwn;
  int fd = -1;
  if (home.empty()) {
    fd = ::open(path.c_str(), flags);
  } else {
    Reached at;
    if (base::Err err = ReachFile(home, path, false, at)) return err;
    fd = ::openat(at.dir, at.Entry(at.name).c_str(), flags);
    if (at.guarded) mustOwn = at.owner;
  }
  if (fd < 0 && errno == ELOOP && link == FinalLink::kNotFollowed) {
    return base::Make<FileError>("open", path, ELOOP, "a symbolic link");
  }
  if (fd < 0) return fileError("open", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fileError("read", path, e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return base::Make<FileError>("read", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file");
  }
  // Whatever a link or a swapped part led the open to, what was opened is
  // judged.
  if (mustOwn && st.st_uid != *mustOwn) {
    ::close(fd);
    return refusal(path, "a file of another user than the configuration home's owner");
  }
  auto tooLarge = [&] {
    return base::Make<FileError>("read", path, EFBIG, fmt::format("larger than {} bytes", maxSize));
  };
  if (static_cast<uint64_t>(st.st_size) > maxSize) {
    ::close(fd);
    return tooLarge();
  }
  int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  std::string content;
  content.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return fileError("read", path, e);
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (content.size() + static_cast<size_t>(n) > maxSize) {
      ::close(fd);
      return tooLarge();
    }
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

base::Err CheckRegularFile(const std::string& path, size_t maxSize) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fileError("stat", path, errno);
  if (!S_ISREG(st.st_mode)) {
    return base::Make<FileError>("open", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > maxSize) {
    return base::Make<FileError>("open", path, EFBIG, fmt::format("larger than {} bytes", maxSize));
  }
  return {};
}

bool IsCharacterDevice(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool IsNullDevice(const std::string& path) {
  // Linux numbers it 1:3; it may be named anything, or be missing from a
  // bare root where a file is bound over with it.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 &&
         minor(st.st_rdev) == 3;
}

base::Err CheckDirectory(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fileError("stat", path, errno);
  if (!S_ISDIR(st.st_mode)) return base::Make<FileError>("open", path, ENOTDIR, "not a directory");
  return {};
}

std::string ResolveSymlinks(const std::string& path) {
  std::string current = path;
  // The same bound the kernel uses for link chains.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return current;
    target.resize(static_cast<size_t>(n));
    current = (!target.empty() && target[0] == '/') ? target : platform::ParentPath(current) + "/" + target;
  }
  return current;
}

base::Err WriteFileAtomic(const std::string& path, std::string_view content, WriteMode mode,
                          const Recheck& recheck, FinalLink link, SaveReport* report,
                          const std::string& home) {
  std::string target = link == FinalLink::kFollow ? ResolveSymlinks(path) : path;
  // A link whose end is missing is not ours to complete: the user may have
  // pointed it at a disk that is not mounted.
  if (target != path && !PathExists(target)) return fileError("open", path, ENOENT);
  // From here on the file is named only relative to its directory, so that
  // a part of the path swapped meanwhile cannot lead the save elsewhere.
  Reached at;
  if (base::Err err = ReachFile(home, target, false, at, target != path)) return err;
  const std::string& name = at.name;
  const std::string entry = at.Entry(name);
  // In another user's home the link was followed once, above, to a
  // directory of the home's owner; whatever stands at the name now is
  // replaced, never written through.
  const bool follow = link == FinalLink::kFollow && !at.guarded;
  auto statOf = [&](struct stat& st) {
    return ::fstatat(at.dir, entry.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
  };
  struct stat old;
  // A link that is not followed is no file to keep: it is replaced.
  bool replacing = mode == WriteMode::kReplace && statOf(old) && !S_ISLNK(old.st_mode);
  if (replacing && S_ISDIR(old.st_mode)) return fileError("open", path, EISDIR);
  if (replacing && !S_ISREG(old.st_mode)) {
    return base::Make<FileError>("open", path, EINVAL, "not a regular file");
  }
  // A file its owner made read-only is not ours to replace, even where the
  // directory would let us.
  if (replacing && ::faccessat(at.dir, entry.c_str(), W_OK, AT_EACCESS) != 0) {
    return fileError("open", path, errno);
  }
  const bool inPlaceAllowed = report != nullptr && report->allowInPlace && replacing;
  auto inPlace = [&]() -> base::Err {
    report->wroteInPlace = true;
    return writeInPlace(at, path, content, recheck, follow);
  };
  removeStaleTemps(at, name);
  int fd = -1;
  base::Result<std::string> temp = createTemp(at, name, fd, path);
  if (!temp.ok()) {
    if (inPlaceAllowed && renameImpossible(temp.error())) return inPlace();
    return temp.error();
  }
  const std::string& tempPath = temp.value();

  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != kFileMode) {
    // A umask that takes the owner's own bits away must not leave the file
    // unreadable to its owner; nothing wider than 0600 is ever set.
    ::fchmod(fd, kFileMode);
  }
  TempFileSteps steps;
  steps.write = [&](std::string_view bytes) { return writeAll(fd, bytes, path); };
  steps.truncate = [&]() -> base::Err {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return fileError("write", path, errno);
    return {};
  };
  steps.sync = [&]() -> base::Err {
    if (::fsync(fd) != 0) return fileError("sync", path, errno);
    return {};
  };
  bool syncAfter = false;
  base::Err err = WriteTempContent(content, recheck, steps, syncAfter, report ? &report->rebuilds : nullptr);
  bool installed = false;
  if (!err) {
    // Owner and mode are those of the file as it is now, right before the
    // rename: a chmod made while the new content was written stands.
    struct stat now;
    // In another user's home only a file of that user's is taken after:
    // one of someone else's swapped in there is replaced by the owner's.
    if (mode == WriteMode::kReplace && statOf(now) && S_ISREG(now.st_mode) &&
        (!at.guarded || now.st_uid == at.owner)) {
      takeOverOwnership(fd, now);
    } else if (::fstatat(at.dir, at.Dir().c_str(), &now, 0) == 0) {
      HandToDirectoryOwner(fd, now);
    }
    err = install(at, tempPath, name, mode, path);
    installed = !err;
  }
  // The new content is in place: a sync that fails now loses nothing the
  // caller could act on, so it is reported beside the save, not as its
  // failure.
  if (installed && syncAfter && ::fsync(fd) != 0 && report) report->lateSync = fileError("sync", path, errno);
  if (err && !installed) ::unlinkat(at.dir, at.Entry(tempPath).c_str(), 0);
  // Closed only now: the lock it holds tells a clean-up that the temporary
  // file is in use until it is in place. fsync has already reported any
  // failure to store the content.
  ::close(fd);
  if (err && !installed && inPlaceAllowed && renameImpossible(err)) return inPlace();
  if (err) return err;
  syncDir(at);
  return {};
}

base::Err RenameNoReplace(const std::string& from, const std::string& to, const std::string& home) {
  Reached src;
  Reached dst;
  if (base::Err err = ReachFile(home, from, false, src)) return err;
  if (base::Err err = ReachFile(home, to, false, dst)) return err;
  const std::string fromEntry = src.Entry(src.name);
  const std::string toEntry = dst.Entry(dst.name);
  if (::linkat(src.dir, fromEntry.c_str(), dst.dir, toEntry.c_str(), 0) == 0) {
    ::unlinkat(src.dir, fromEntry.c_str(), 0);
    return {};
  }
  int e = errno;
  if (e == EEXIST) return fileError("rename", to, EEXIST);
  if (entryExists(dst, dst.name)) return fileError("rename", to, EEXIST);
  if (::renameat(src.dir, fromEntry.c_str(), dst.dir, toEntry.c_str()) != 0)
    return fileError("rename", from, errno);
  return {};
}

}  // namespace platform
