/*
 * Joins a relative name to the test program's directory and keeps each distinct result for the
 * life of the process, handing out stable C strings.
 */
#include "support/test_paths.h"

#include <deque>
#include <mutex>
#include <string>

namespace testsupport {

const char* BesideTests(const char* relative) {
  static std::mutex mutex;
  static std::deque<std::string> made;  // (a deque never moves what it holds)
  std::string path = (TestProgramDirectory() / relative).lexically_normal().string();
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& m : made)
    if (m == path) return m.c_str();
  // emplace_back on a deque leaves earlier elements where they are, so pointers already handed out
  // stay valid.
  return made.emplace_back(std::move(path)).c_str();
}

}  // namespace testsupport
