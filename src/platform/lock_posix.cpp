#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/owner_posix.h"
#include "platform/reach_posix.h"

namespace platform {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

base::Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait,
                                         const base::Waiter& waiter, const std::string& home) {
  // A lock file this run makes goes to the owner of its directory; one made
  // by another user (a run as root) is still locked through a descriptor
  // for reading, which is all flock needs. Every open is non-blocking: a
  // pipe put where the lock belongs would hold an open for reading until
  // someone writes to it.
  // The lock is opened relative to its directory, reached once.
  constexpr int kOpen = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  Reached at;
  if (base::Err err = ReachFile(home, path, false, at)) return err;
  const std::string entry = at.Entry(at.name);
  const char* name = entry.c_str();
  int fd = ::openat(at.dir, name, O_RDWR | O_CREAT | O_EXCL | kOpen, 0600);
  if (fd >= 0) {
    struct stat dir;
    if (::fstatat(at.dir, at.Dir().c_str(), &dir, 0) == 0) HandToDirectoryOwner(fd, dir);
  } else if (errno == EEXIST) {
    fd = ::openat(at.dir, name, O_RDWR | kOpen);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::openat(at.dir, name, O_RDONLY | kOpen);
  }
  if (fd < 0) return base::Make<FileError>("open", path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return base::Make<FileError>("open", path, EINVAL, "not a regular file");
  }
  int e = 0;
  bool taken = WaitForLock(
      wait,
      [fd](bool block, int& errnum) {
        while (::flock(fd, block ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
          if (errno == EINTR) continue;
          errnum = errno;
          return errnum == EWOULDBLOCK ? LockTry::kHeldElsewhere : LockTry::kFailed;
        }
        return LockTry::kTaken;
      },
      e, waiter);
  if (!taken) {
    ::close(fd);
    return base::Make<FileError>("lock", path, e);
  }
  return FileLock(fd);
}

}  // namespace platform
