// The error value of the file operations, the same on every system.
#include "platform/files.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace platform {

namespace {

int errnoOf(const base::Err& err) {
  const auto* fe = err.As<FileError>();
  return fe ? fe->Errno() : 0;
}

}  // namespace

FileError::FileError(std::string op, std::string path, int errnum)
    : op_(std::move(op)), path_(std::move(path)), errno_(errnum) {}

FileError::FileError(std::string op, std::string path, int errnum, std::string reason)
    : op_(std::move(op)), path_(std::move(path)), errno_(errnum), reason_(std::move(reason)) {}

std::string FileError::Message() const {
  if (!reason_.empty()) return fmt::format("{} {}: {}", op_, path_, reason_);
  std::string text = std::strerror(errno_);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
      !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return fmt::format("{} {}: {}", op_, path_, text);
}

bool IsPermissionError(const base::Err& err) {
  int e = errnoOf(err);
  return e == EACCES || e == EPERM;
}

bool IsNotExist(const base::Err& err) {
  return errnoOf(err) == ENOENT;
}
bool IsExist(const base::Err& err) {
  return errnoOf(err) == EEXIST;
}
bool IsTimedOut(const base::Err& err) {
  return errnoOf(err) == ETIMEDOUT;
}
bool IsSymlink(const base::Err& err) {
  return errnoOf(err) == ELOOP;
}

}  // namespace platform
