// Helpers of the crash-safety and permission suites: the saver driver, strace
// for killing a process or failing one of its system calls, and the names a
// save leaves in a directory.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_support.h"

namespace e2e {

inline const std::string kStrace = "/usr/bin/strace";

// Options for a program run under strace: a tracer of its own keeps
// LeakSanitizer from stopping the world, so the sanitizer build checks for
// leaks in the runs without strace only.
inline testsupport::RunOptions tracedOptions(testsupport::RunOptions opts = {}) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  opts.env["ASAN_OPTIONS"] = std::string(asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
  return opts;
}

// Why strace cannot tamper with a child here (empty when it can): it may be
// missing, the environment may forbid ptrace, or the tests may run under a
// user-mode emulator, whose system calls strace would see and break instead
// of the program's.
inline std::string straceUnusable() {
  static const std::string why = [] {
#ifdef SV_TESTS_UNDER_EMULATION
    return std::string(
        "under a user-mode emulator strace sees the emulator's system calls, not the program's");
#endif
    if (::access(kStrace.c_str(), X_OK) != 0) return kStrace + " is not installed";
    auto r = testsupport::RunProcess(
        kStrace, {"-f", "-qq", "-o", "/dev/null", "-e", "inject=getpid:retval=1", "/bin/sh", "-c", "exit 0"});
    return r.status == 0 ? std::string() : "strace cannot trace here: " + r.err;
  }();
  return why;
}

// A run of exe under strace with the given tampering, for example
// "write:signal=KILL:when=3" or "rename:error=ENOSPC:when=1".
inline testsupport::ProcessResult RunTampered(const std::string& inject, const std::string& exe,
                                              const std::vector<std::string>& args,
                                              const testsupport::RunOptions& opts = {}) {
  std::string call = inject.substr(0, inject.find(':'));
  std::vector<std::string> all = {
      "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + inject, exe};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::RunProcess(kStrace, all, tracedOptions(opts));
}

// The system calls of a run, one "name(arguments) = result" line each, as
// strace writes them for the listed calls.
inline std::vector<std::string> TraceCalls(const std::string& calls, const std::string& exe,
                                           const std::vector<std::string>& args, const std::string& logPath,
                                           const testsupport::RunOptions& opts = {}) {
  std::vector<std::string> all = {"-f", "-qq", "-s", "4096", "-o", logPath, "-e", "trace=" + calls, exe};
  all.insert(all.end(), args.begin(), args.end());
  testsupport::RunProcess(kStrace, all, tracedOptions(opts));
  std::vector<std::string> lines;
  std::string text = testsupport::ReadFile(logPath);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  std::filesystem::remove(logPath);
  return lines;
}

// The position of a call within its thread, as strace's when= counts it.
struct CallAt {
  std::string name;
  int when = 0;
};

// In a trace of write, fsync and rename calls: the write of a file's new
// content (the one that holds marker), and the first sync and rename after it in the same thread.
inline std::vector<CallAt> SaveCalls(const std::vector<std::string>& lines, const std::string& marker) {
  std::map<std::pair<std::string, std::string>, int> counts;  // (thread, call) -> calls so far
  std::vector<CallAt> found;
  std::string saver;
  for (const std::string& line : lines) {
    size_t blank = line.find(' '), paren = line.find('(');
    if (blank == std::string::npos || paren == std::string::npos || paren < blank) continue;
    // strace pads the thread id with blanks.
    size_t start = line.find_first_not_of(' ', blank);
    std::string tid = line.substr(0, blank), call = line.substr(start, paren - start);
    int n = ++counts[{tid, call}];
    if (found.empty() && call == "write" && line.find(marker) != std::string::npos) {
      found.push_back({call, n});
      saver = tid;
    } else if (!found.empty() && tid == saver && call != "write" && found.size() < 3 &&
               found.back().name != call) {
      found.push_back({call, n});
    }
  }
  return found;
}

// The names in a directory that a save of `file` uses for its temporary
// files.
inline std::vector<std::string> TempFilesOf(const std::string& dir, const std::string& file) {
  std::vector<std::string> found;
  const std::string prefix = "." + file + ".tmp-";
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Permission bits of a path, not following a final link.
inline unsigned ModeOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

}  // namespace e2e
