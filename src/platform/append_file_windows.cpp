/*
 * Windows implementation of AppendFile. Open calls CreateFileW with append-only access and an
 * owner-only security descriptor, accepts disk files and character devices, then wraps the handle
 * in a C runtime descriptor so fd_ means the same as on POSIX. Write goes through the underlying
 * handle with WriteFile in bounded chunks, and Close and the destructor release everything through
 * _close.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/append_file.h"
#include "platform/files.h"
#include "platform/owner_only_windows.h"
#include "platform/wide_windows.h"

namespace platform {

base::Result<std::shared_ptr<AppendFile>> AppendFile::Open(const std::string& path) {
  // The security attributes apply only when OPEN_ALWAYS creates the file; the sharing flags let
  // other processes read, write and delete it while it stays open.
  OwnerOnly security(false);
  // Append-only access: the system puts every write at the current end, even
  // with other processes appending to the same file.
  HANDLE h = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA | FILE_GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security.Attributes(),
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return base::Make<FileError>("open", path, ErrnoFromWindows(GetLastError()));
  DWORD type = GetFileType(h);
  // Pipes and handles of unknown type are refused, and the handle is closed here since no
  // descriptor owns it yet.
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    CloseHandle(h);
    return base::Make<FileError>("open", path, EINVAL, "not a regular file");
  }
  // On success the descriptor owns the handle and _close releases both; on failure the handle is
  // still owned here and is closed directly.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return base::Make<FileError>("open", path, EMFILE);
  }
  return std::shared_ptr<AppendFile>(new AppendFile(path, fd));
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) _close(fd_);
}

base::Err AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) return base::Make<FileError>("write", path_, EBADF);
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  while (!bytes.empty()) {
    DWORD n = 0;
    // Each WriteFile call gets at most 1 << 20 = 1048576 bytes, a count that fits in a DWORD; 3
    // MiB takes at least three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(h, bytes.data(), chunk, &n, nullptr)) {
      return base::Make<FileError>("write", path_, ErrnoFromWindows(GetLastError()));
    }
    bytes.remove_prefix(n);
  }
  return {};
}

base::Err AppendFile::Close() {
  if (fd_ < 0) return base::Make<FileError>("close", path_, EBADF);
  int fd = fd_;
  // fd_ is cleared first, so the destructor does not close again even when _close fails.
  fd_ = -1;
  if (_close(fd) != 0) return base::Make<FileError>("close", path_, errno);
  return {};
}

}  // namespace platform
