#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/files.h"
#include "platform/lock.h"
#include "platform/owner_only_windows.h"
#include "platform/wide_windows.h"

namespace platform {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the handle releases the lock.
  if (fd_ >= 0) _close(fd_);
}

base::Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  OwnerOnly security(false);
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security.Attributes(),
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::Make<FileError>("open", path, ErrnoFromWindows(GetLastError()));
  // The first byte stands for the whole file; waits until it is free. A
  // bounded wait asks again and again, at first often, then every 50 ms.
  const bool bounded = wait.count() > 0;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    OVERLAPPED at{};
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (bounded ? LOCKFILE_FAIL_IMMEDIATELY : 0);
    if (LockFileEx(h, flags, 0, 1, 0, &at)) break;
    DWORD code = GetLastError();
    int e = ErrnoFromWindows(code);
    if (bounded && code == ERROR_LOCK_VIOLATION) {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left > std::chrono::steady_clock::duration::zero()) {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
        continue;
      }
      e = ETIMEDOUT;
    }
    CloseHandle(h);
    return base::Make<FileError>("lock", path, e);
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return base::Make<FileError>("lock", path, EMFILE);
  }
  return FileLock(fd);
}

}  // namespace platform
