#include "support/test_paths.h"

namespace testsupport {

std::filesystem::path TestProgramDirectory() {
  // (Under a user-mode emulator this still names the test program.)
  static const std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return dir;
}

}  // namespace testsupport
