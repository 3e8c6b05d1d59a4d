// Runs the built executable the way the host does: a child process with a
// chosen environment and standard input, its output captured.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
  long maxRSSKiB = 0;  // the child's peak resident memory
};

struct RunOptions {
  // Entries set in the child's environment; a nullopt value removes the
  // entry. The child starts from a minimal environment (PATH, HOME, LANG=C)
  // plus these, so the developer's own settings never leak in.
  std::map<std::string, std::optional<std::string>> env;
  std::string stdinText;
  // POSIX: the child starts with its standard input closed (no descriptor
  // 0 at all) instead of a pipe.
  bool closedStdin = false;
  bool inheritEnv = false;
  // When not zero, a child still running after this long is killed (its
  // status then tells SIGKILL), so that a test of a hang cannot hang.
  std::chrono::milliseconds killAfter{0};
  // A run of the plug-in executable gets canary secrets and a trace file,
  // and fails the test if any canary shows in its output or trace (see
  // secret_scan.h). Only a test of something else, such as the command's
  // exact output with no trace variable at all, turns this off.
  bool scanSecrets = true;
  // Windows: the child runs in the tests' console (and so takes its code
  // page) rather than in none; with consoleOutput its standard output is
  // that console's screen instead of a pipe (`out` stays empty), with
  // consoleInput its standard input is what is typed at that console
  // instead of stdinText. Not used elsewhere.
  bool inConsole = false;
  bool consoleOutput = false;
  bool consoleInput = false;
};

// Runs the executable and collects its exit status and output. A run of
// the plug-in executable is scanned for canary secrets (secret_scan.h).
ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args,
                         const RunOptions& opts = {});

// The run itself, without the canaries; one per platform.
ProcessResult RunChildProcess(const std::string& exe, const std::vector<std::string>& args,
                              const RunOptions& opts);

// The plug-in executable under test.
std::string PluginExecutable();

// Whether a child takes the system's language from LANG; on Windows it comes
// from the user's regional settings instead.
bool LanguageFromEnvironment();

}  // namespace testsupport
