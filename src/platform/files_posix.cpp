#include "platform/files.h"
#include "platform/owner_posix.h"
#include "platform/paths.h"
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
void removeStaleTemps(const std::string& dir, const std::string& name) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
base::Result<std::string> createTemp(const std::string& dir, const std::string& name, int& fd,
                                     const std::string& shownPath) {
  // One generator per thread: a shared one would be a data race.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + "/" + TempFileName(name, rng());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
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
void syncDir(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

// Puts the finished temporary file in place of the target.
base::Err install(const std::string& temp, const std::string& target, WriteMode mode,
                  const std::string& shownPath) {
  if (mode == WriteMode::kReplace) {
    if (::rename(temp.c_str(), target.c_str()) != 0) return fileError("rename", shownPath, errno);
    return {};
  }
  // link() refuses to replace, which rename() cannot be told to do portably.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return {};
  }
  int e = errno;
  if (e == EEXIST) return fileError("create", target, EEXIST);
  // File systems without hard links: check, then rename (a narrow race).
  if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EMLINK || e == ENOSYS) {
    if (PathExists(target)) return fileError("create", target, EEXIST);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fileError("rename", shownPath, errno);
    return {};
  }
  return fileError("link", target, e);
}

}  // namespace

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

base::Err MakeDirs(const std::string& dir) {
  if (dir.empty()) return {};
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

base::Result<std::string> ReadFile(const std::string& path, size_t maxSize, FinalLink link) {
  // Non-blocking, so that opening a pipe nobody writes to returns at once;
  // what was opened is then checked before a byte is read.
  int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link == FinalLink::kFollow ? 0 : O_NOFOLLOW));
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
  auto tooLarge = [&] {
    return base::Make<FileError>("read", path, EFBIG, fmt::format("larger than {} bytes", maxSize));
  };
  if (static_cast<uint64_t>(st.st_size) > maxSize) {
    ::close(fd);
    return tooLarge();
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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
                          const Recheck& recheck, FinalLink link) {
  const bool follow = link == FinalLink::kFollow;
  std::string target = follow ? ResolveSymlinks(path) : path;
  std::string dir = platform::ParentPath(target);
  // A link whose end is missing is not ours to complete: the user may have
  // pointed it at a disk that is not mounted.
  if (target != path && !PathExists(target)) return fileError("open", path, ENOENT);
  auto statOf = [follow](const std::string& p, struct stat& st) {
    return (follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) == 0;
  };
  struct stat old;
  // A link that is not followed is no file to keep: it is replaced.
  bool replacing = mode == WriteMode::kReplace && statOf(target, old) && !S_ISLNK(old.st_mode);
  if (replacing && S_ISDIR(old.st_mode)) return fileError("open", path, EISDIR);
  if (replacing && !S_ISREG(old.st_mode)) {
    return base::Make<FileError>("open", path, EINVAL, "not a regular file");
  }
  // A file its owner made read-only is not ours to replace, even where the
  // directory would let us.
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return fileError("open", path, errno);
  }
  removeStaleTemps(dir, platform::BaseName(target));
  int fd = -1;
  base::Result<std::string> temp = createTemp(dir, platform::BaseName(target), fd, path);
  if (!temp.ok()) return temp.error();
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
  base::Err err = WriteTempContent(content, recheck, steps, syncAfter);
  bool installed = false;
  if (!err) {
    // Owner and mode are those of the file as it is now, right before the
    // rename: a chmod made while the new content was written stands.
    struct stat now;
    if (mode == WriteMode::kReplace && statOf(target, now) && S_ISREG(now.st_mode)) {
      takeOverOwnership(fd, now);
    } else {
      HandToDirectoryOwner(fd, dir);
    }
    err = install(tempPath, target, mode, path);
    installed = !err;
  }
  if (installed && syncAfter && ::fsync(fd) != 0) err = fileError("sync", path, errno);
  if (err && !installed) ::unlink(tempPath.c_str());
  // Closed only now: the lock it holds tells a clean-up that the temporary
  // file is in use until it is in place. fsync has already reported any
  // failure to store the content.
  ::close(fd);
  if (err) return err;
  syncDir(dir);
  return {};
}

base::Err RenameNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return {};
  }
  int e = errno;
  if (e == EEXIST) return fileError("rename", to, EEXIST);
  if (PathExists(to)) return fileError("rename", to, EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return fileError("rename", from, errno);
  return {};
}

}  // namespace platform
