// Colours on a terminal: the host's colour variable first, then NO_COLOR,
// then whether standard output is a terminal.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/plugin_run.h"
#include "support/process.h"
#include "support/test_support.h"

namespace {

// Runs the executable with its output on a fresh pseudo-terminal and returns
// what it wrote there.
std::string runOnTerminal(const std::vector<std::string>& args, std::vector<std::string> env) {
  // execve passes the child only the env given here, so the sanitizer settings of this test
  // process are copied over, or they would be lost in the child.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  std::string exe = testsupport::PluginExecutable();
  std::vector<std::string> argvText = {exe};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // The pointers point into argvText and env, so both must stay alive and unchanged until execve;
  // execve also needs the closing null entry in each array.
  std::vector<char*> argv, envp;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int master = -1;
  // forkpty makes the pseudo-terminal the child's standard input, output and error, so the child
  // sees a terminal on standard output.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execve(exe.c_str(), argv.data(), envp.data());
    // _exit leaves at once if execve fails, without running this process's exit handlers a second
    // time in the child.
    _exit(127);
  }
  if (pid < 0) return "forkpty failed";
  std::string out;
  // Reading is bounded at 20 seconds, polling every 100 ms, so a hung child cannot stall the test.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the child has gone and the terminal is closed
      out.append(buf, static_cast<size_t>(n));
    } else if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      break;
    }
  }
  // On a timeout or a closed terminal with the child not yet reaped, it is killed and waited for,
  // so no zombie is left.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(master);
  return out;
}

TEST(NoColor, DecidesColoursOnATerminalUnlessTheHostVariableSaysTrue) {
  testsupport::TempDir home;
  const std::vector<std::string> base = {"NIMBRACLOUD_CLI=nimbracloud",
                                         "NIMBRACLOUD_PLUGIN_NAMESPACE=sv",
                                         "NIMBRACLOUD_CONFIG_HOME=" + home.Join(".nimbracloud"),
                                         "HOME=" + home.Path(),
                                         std::string("CKX_PLUGIN_REPO_URL=") + e2e::kClosedRepoURL,
                                         "LANG=C"};
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool colours;
  };
  // Per these cases, an empty NO_COLOR leaves colours on, and NIMBRACLOUD_COLOR=true outweighs
  // NO_COLOR.
  const Case cases[] = {
      {"a terminal", {}, true},
      {"NO_COLOR", {"NO_COLOR=1"}, false},
      {"NO_COLOR empty", {"NO_COLOR="}, true},
      {"an explicit true wins", {"NO_COLOR=1", "NIMBRACLOUD_COLOR=true"}, true},
      {"an explicit false", {"VELMORA_COLOR=false"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = base;
    env.insert(env.end(), c.env.begin(), c.env.end());
    // A usage error: "FAILED" is red when colours are on.
    std::string out = runOnTerminal({"logging", "config", "create"}, env);
    ASSERT_NE(out.find("FAILED"), std::string::npos) << out;
    // Any CSI escape in the output counts as colour, so the check does not depend on which colour
    // is used.
    EXPECT_EQ(out.find("\x1b[") != std::string::npos, c.colours) << out;
  }
}

}  // namespace
