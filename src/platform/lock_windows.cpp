#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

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

base::Result<FileLock> FileLock::Acquire(const std::string& path) {
  OwnerOnly security(false);
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security.Attributes(),
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::Make<FileError>("open", path, ErrnoFromWindows(GetLastError()));
  // The first byte stands for the whole file; waits until it is free.
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    int e = ErrnoFromWindows(GetLastError());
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
