// The error value of the file operations, the same on every system.
#include "platform/files.h"

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace platform {

namespace {

// The failures of file operations in our own words, so that a message reads
// the same whatever C library the program was built with (their strerror
// texts differ in words and case). The words are the common POSIX ones.
struct errnoWords {
  // Matched against an error number by its integer value, which std::errc holds as the platform's
  // errno constant.
  std::errc code;
  const char* words;
};
// ErrnoWords scans this table front to back, and a number it does not list gets the numeric
// fallback.
constexpr errnoWords kErrnoWords[] = {
    {std::errc::no_such_file_or_directory, "no such file or directory"},
    {std::errc::permission_denied, "permission denied"},
    {std::errc::operation_not_permitted, "operation not permitted"},
    {std::errc::file_exists, "file exists"},
    {std::errc::not_a_directory, "not a directory"},
    {std::errc::is_a_directory, "is a directory"},
    {std::errc::directory_not_empty, "directory not empty"},
    {std::errc::read_only_file_system, "read-only file system"},
    {std::errc::no_space_on_device, "no space left on device"},
    {std::errc::file_too_large, "file too large"},
    {std::errc::filename_too_long, "file name too long"},
    {std::errc::too_many_symbolic_link_levels, "too many levels of symbolic links"},
    {std::errc::too_many_files_open, "too many open files"},
    {std::errc::too_many_files_open_in_system, "too many open files in system"},
    {std::errc::device_or_resource_busy, "device or resource busy"},
    {std::errc::text_file_busy, "text file busy"},
    {std::errc::io_error, "input/output error"},
    {std::errc::cross_device_link, "invalid cross-device link"},
    {std::errc::invalid_argument, "invalid argument"},
    {std::errc::bad_file_descriptor, "bad file descriptor"},
    {std::errc::resource_unavailable_try_again, "resource temporarily unavailable"},
    {std::errc::interrupted, "interrupted system call"},
    {std::errc::not_enough_memory, "cannot allocate memory"},
    {std::errc::timed_out, "connection timed out"},
    {std::errc::no_lock_available, "no locks available"},
    {std::errc::function_not_supported, "function not implemented"},
    {std::errc::not_supported, "operation not supported"},
    {std::errc::value_too_large, "value too large for defined data type"},
    {std::errc::no_such_device_or_address, "no such device or address"},
    {std::errc::no_such_device, "no such device"},
    {std::errc::broken_pipe, "broken pipe"},
    {std::errc::invalid_seek, "illegal seek"},
};

// The error number of err when it is a FileError, else 0, so every test below is false for other
// error types.
int errnoOf(const base::Err& err) {
  const auto* fe = err.As<FileError>();
  return fe ? fe->Errno() : 0;
}

}  // namespace

FileError::FileError(std::string op, std::string path, int errnum)
    : op_(std::move(op)), path_(std::move(path)), errno_(errnum) {}

// A non-empty reason replaces the words of errnum in Message, while errnum still decides the Is*
// tests.
FileError::FileError(std::string op, std::string path, int errnum, std::string reason)
    : op_(std::move(op)), path_(std::move(path)), errno_(errnum), reason_(std::move(reason)) {}

std::string ErrnoWords(int errnum) {
  for (const errnoWords& e : kErrnoWords) {
    if (static_cast<int>(e.code) == errnum) return e.words;
  }
  // For example, a number with no entry, such as 9999, gives "error number 9999".
  return fmt::format("error number {}", errnum);
}

std::string FileError::Message() const {
  // With a reason, op "read", path "x" and reason "not a regular file" give "read x: not a regular
  // file".
  return fmt::format("{} {}: {}", op_, path_, reason_.empty() ? ErrnoWords(errno_) : reason_);
}

// A refusal made in files_posix carries EACCES with its own reason, so it counts here too.
bool IsPermissionError(const base::Err& err) {
  int e = errnoOf(err);
  return e == EACCES || e == EPERM;
}

// Only ENOENT counts; ENOTDIR, where a part of the path is a file, does not.
bool IsNotExist(const base::Err& err) {
  return errnoOf(err) == ENOENT;
}
bool IsExist(const base::Err& err) {
  return errnoOf(err) == EEXIST;
}
// Only a FileError carrying ETIMEDOUT matches; a timeout reported through another error type does
// not.
bool IsTimedOut(const base::Err& err) {
  return errnoOf(err) == ETIMEDOUT;
}
// ELOOP is the number that ReadFile gives, with FinalLink::kNotFollowed, for a path whose last
// part is a link.
bool IsSymlink(const base::Err& err) {
  return errnoOf(err) == ELOOP;
}

}  // namespace platform
