// The permission bits of a file, as the tests that check who may read the
// files we write see them (POSIX).
#pragma once

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// The permission bits of path (of the link itself with followLinks false);
// a failed stat fails the test and gives 0.
inline mode_t ModeOf(const std::string& path, bool followLinks = true) {
  struct stat st {};
  const int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  EXPECT_EQ(r, 0) << path;
  return r == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace testsupport
