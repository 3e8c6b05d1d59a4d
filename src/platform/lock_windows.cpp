/*
 * Windows FileLock: the lock file is opened with a handle that others may still read, write and
 * delete, locked with LockFileEx through the shared wait loop, and then kept as a C runtime
 * descriptor, so that fd_ and its close work as on POSIX. The home argument plays no part here.
 */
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

base::Result<FileLock> FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait,
                                         const base::Waiter& waiter, const std::string&) {
  OwnerOnly security(false);
  // A link is opened itself, never followed; a lock file this user may not
  // write is still locked through a handle for reading.
  const std::wstring wide = Widen(path);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // OPEN_ALWAYS creates the file when it is missing; the owner-only attributes matter only for a
  // file made by this call.
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, security.Attributes(),
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    // For a file this user may read but not write: read access only, and never created.
    h = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return base::Make<FileError>("open", path, ErrnoFromWindows(GetLastError()));
  // The first byte stands for the whole file.
  int e = 0;
  bool taken = WaitForLock(
      wait,
      [h](bool block, int& errnum) {
        OVERLAPPED at{};
        DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (block ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
        // Offset 0, length 1: the first byte. Without LOCKFILE_FAIL_IMMEDIATELY the call waits for
        // as long as another handle holds that byte.
        if (LockFileEx(h, flags, 0, 1, 0, &at)) return LockTry::kTaken;
        DWORD code = GetLastError();
        errnum = ErrnoFromWindows(code);
        return code == ERROR_LOCK_VIOLATION ? LockTry::kHeldElsewhere : LockTry::kFailed;
      },
      e, waiter);
  if (!taken) {
    CloseHandle(h);
    return base::Make<FileError>("lock", path, e);
  }
  // From here the descriptor owns the handle, so _close in the destructor releases both the handle
  // and the lock.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return base::Make<FileError>("lock", path, EMFILE);
  }
  return FileLock(fd);
}

}  // namespace platform
