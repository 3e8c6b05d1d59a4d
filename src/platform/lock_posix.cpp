#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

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

base::Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return base::Make<FileError>("open", path, errno);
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
      e);
  if (!taken) {
    ::close(fd);
    return base::Make<FileError>("lock", path, e);
  }
  return FileLock(fd);
}

}  // namespace platform
