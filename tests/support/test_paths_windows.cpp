/*
 * Finds the directory of the running test program on Windows, once per process, growing the name
 * buffer until the full module path fits.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "support/test_paths.h"

namespace testsupport {

std::filesystem::path TestProgramDirectory() {
  static const std::filesystem::path dir = [] {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
      // When the buffer is too small, GetModuleFileNameW returns its full size: with 260 slots a
      // longer path gives n == 260, which leads to a retry with 520 slots.
      DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
      // The exception is thrown inside the static initialiser, so the next call tries again.
      if (n == 0) throw std::runtime_error("GetModuleFileNameW failed");
      if (n < name.size()) {
        name.resize(n);
        return std::filesystem::path(name).parent_path();
      }
      name.resize(name.size() * 2);
    }
  }();
  return dir;
}

}  // namespace testsupport
