#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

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
  const bool bounded = wait.count() > 0;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // flock cannot be told how long to wait: a bounded wait asks again and
  // again, at first often (the holder is usually quick), then every 50 ms.
  std::chrono::milliseconds pause(1);
  while (::flock(fd, bounded ? LOCK_EX | LOCK_NB : LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int e = errno;
    if (bounded && e == EWOULDBLOCK) {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left > std::chrono::steady_clock::duration::zero()) {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
        continue;
      }
      e = ETIMEDOUT;
    }
    ::close(fd);
    return base::Make<FileError>("lock", path, e);
  }
  return FileLock(fd);
}

}  // namespace platform
