#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <random>

#include "platform/wide_windows.h"

// The POSIX calls the helpers use, made of the C library's own.
namespace {

char* mkdtemp(char* tmpl) {
  static std::mt19937_64 rng{std::random_device{}()};
  char* suffix = tmpl + std::strlen(tmpl) - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::snprintf(suffix, 7, "%06u", static_cast<unsigned>(rng() % 1000000));
    std::error_code ec;
    if (std::filesystem::create_directory(tmpl, ec)) return tmpl;
  }
  return nullptr;
}

// The program reads the process environment as UTF-8, where a variable may
// be set and empty; the C library's copy cannot hold an empty one, and
// follows.
int setenv(const char* name, const char* value, int) {
  _putenv_s(name, value);
  return SetEnvironmentVariableW(platform::Widen(name).c_str(), platform::Widen(value).c_str()) ? 0 : -1;
}

int unsetenv(const char* name) {
  _putenv_s(name, "");
  return SetEnvironmentVariableW(platform::Widen(name).c_str(), nullptr) ? 0 : -1;
}

}  // namespace
#endif

namespace testsupport {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "sv-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Undo permission changes a test may have made so that removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    had_ = true;
    old_ = old;
  }
  if (value) {
    setenv(name_.c_str(), value, 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace testsupport
