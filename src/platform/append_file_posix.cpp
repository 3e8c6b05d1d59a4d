/*
 * POSIX implementation of AppendFile. Open creates or opens the file with O_APPEND and mode 0600,
 * checks its type, then switches back to blocking writes; Write loops until every byte is written.
 * fd_ of -1 marks a closed object, so Close and the destructor never close the same descriptor
 * twice.
 */
#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace platform {

base::Result<std::shared_ptr<AppendFile>> AppendFile::Open(const std::string& path) {
  // Non-blocking, so that opening a pipe or a device returns at once; what
  // was opened is checked before a byte is written.
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return base::Make<FileError>("open", path, errno);
  struct stat st;
  // A failed fstat or any type other than a regular file or character device, such as a FIFO or
  // socket, closes the descriptor and reports EINVAL.
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(fd);
    return base::Make<FileError>("open", path, EINVAL, "not a regular file");
  }
  int flags = ::fcntl(fd, F_GETFL);
  // Clearing O_NONBLOCK makes later writes wait instead of failing with EAGAIN; if F_GETFL fails
  // the flag stays set.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::shared_ptr<AppendFile>(new AppendFile(path, fd));
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

base::Err AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) return base::Make<FileError>("write", path_, EBADF);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      // A write interrupted by a signal is retried with the same bytes.
      if (errno == EINTR) continue;
      return base::Make<FileError>("write", path_, errno);
    }
    // A partial write advances by n and loops: 10 bytes with n = 4 leaves 6 for the next call.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

base::Err AppendFile::Close() {
  if (fd_ < 0) return base::Make<FileError>("close", path_, EBADF);
  int fd = fd_;
  // fd_ is cleared before close, so even a failing close leaves the object closed and a second
  // Close returns EBADF; EINTR from close is not reported.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return base::Make<FileError>("close", path_, errno);
  return {};
}

}  // namespace platform
