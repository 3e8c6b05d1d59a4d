// A file kept open for appending, such as the trace file: created with
// owner-only permissions when missing, every write lands at the current end.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace platform {

class AppendFile {
 public:
  // Opens the file for reading and appending, creating it with permission
  // 0600 (owner only, from the moment it exists) when missing. A missing
  // parent directory is an error; it is not created. Only a regular file or
  // a character device (a terminal, /dev/null) is taken: writes to a pipe
  // would wait for a reader that may never come.
  static base::Result<std::shared_ptr<AppendFile>> Open(const std::string& path);

  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Writes the bytes with one system call when the system takes them all at
  // once; an interrupted or partial write is completed.
  base::Err Write(std::string_view bytes);
  // Closes the file; closing twice is an error.
  base::Err Close();
  const std::string& Path() const { return path_; }

 private:
  AppendFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::string path_;
  int fd_;
};

}  // namespace platform
