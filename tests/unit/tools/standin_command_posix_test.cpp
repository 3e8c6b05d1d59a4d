// The stand-in's life cycle: stopping from another thread, and the command
// as a child process that announces its port and ends on SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/strings.h"
#include "standin.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace {

// A stop may come before Run, while Run starts, or while it serves: Run
// always returns.
TEST(StandinStop, EndsRunWhenEverItComes) {
  {
    standin::Standin s({});
    ASSERT_FALSE(s.Bind());
    s.Stop();
    s.Run();
  }
  for (int i = 0; i < 20; ++i) {
    standin::Standin s({});
    ASSERT_FALSE(s.Bind());
    std::thread run([&] { s.Run(); });
    if (i % 2) {
      while (!s.Serving()) std::this_thread::yield();
    }
    s.Stop();
    run.join();
    EXPECT_FALSE(s.Serving());
  }
}

// The command: its first line names the URL, the port file holds the port,
// SIGTERM ends it with status 0.
TEST(StandinCommand, AnnouncesItsPortAndStopsOnSIGTERM) {
  testsupport::TempDir tmp;
  std::string portFile = tmp.Join("port");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {
      testsupport::BesideTests(SV_STANDIN), "--port-file", portFile, "--print-token", "--fail-503", "1"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, testsupport::BesideTests(SV_STANDIN), &actions, nullptr, argv.data(), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  // A failed assertion must not leave the server running.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    }
  } reaper{pid};

  // The lines come at once after the bind; read until the third newline.
  std::string text;
  char buf[512];
  while (std::count(text.begin(), text.end(), '\n') < 3) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  std::string port = testsupport::ReadFile(portFile);
  ASSERT_FALSE(port.empty());
  port.pop_back();
  EXPECT_TRUE(strs::StartsWith(text, "listening on http://127.0.0.1:" + port + "\naccess token: Bearer ey"))
      << text;
  std::string token = text.substr(text.find("Bearer "));
  token = token.substr(0, token.find('\n'));

  httplib::Client client("127.0.0.1", std::stoi(port));
  httplib::Headers auth = {{"Authorization", token}};
  EXPECT_EQ(client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c", auth)->status, 503);
  EXPECT_EQ(client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c", auth)->status, 200);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
