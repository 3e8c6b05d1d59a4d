// Hidden input on a real terminal: a child asks for a password on a
// pseudo-terminal while the test types at the other end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "support/test_paths.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool echoOn(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

// The hidden-prompt driver running on its own pseudo-terminal, as the
// session leader with that terminal as its controlling terminal, so that a
// typed Ctrl-C reaches it as SIGINT. The test keeps the terminal's slave end
// open to inspect its mode after the child has gone.
class PtyChild {
 public:
  PtyChild() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    std::vector<std::string> env = {"NIMBRACLOUD_COLOR=false", "LANG=C"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = testsupport::BesideTests(SV_HIDDEN_PROMPT);
    char* argv[] = {exe.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      if (slave_ > 2) close(slave_);
      execve(exe.c_str(), argv, envp.data());
      _exit(127);
    }
  }
  ~PtyChild() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  bool Started() const { return pid_ > 0; }
  int Slave() const { return slave_; }
  pid_t Pid() const { return pid_; }
  const std::string& Output() const { return output_; }

  void Type(const std::string& text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), (ssize_t)text.size());
  }

  // Collects the child's output until it shows `needle`.
  bool ReadUntil(const std::string& needle) {
    for (auto end = Clock::now() + 10s; Clock::now() < end;) {
      if (output_.find(needle) != std::string::npos) return true;
      drain(100);
    }
    return output_.find(needle) != std::string::npos;
  }

  // Waits until the child has switched the terminal's echo off.
  bool WaitForEchoOff() {
    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
      if (!echoOn(slave_)) return true;
    }
    return false;
  }

  // The child's exit status, 128 + the signal that ended it, or -1 when it
  // does not end in time.
  int Wait() {
    for (auto end = Clock::now() + 10s; Clock::now() < end;) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        exited_ = true;
        drain(0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
      drain(20);
    }
    return -1;
  }

 private:
  void drain(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      output_.append(buf, static_cast<size_t>(n));
      timeoutMs = 0;
    }
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(HiddenInput, TypedSecretIsNotEchoedAndEchoComesBack) {
  PtyChild child;
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(echoOn(child.Slave()));
  ASSERT_TRUE(child.ReadUntil("Password> ")) << child.Output();
  ASSERT_TRUE(child.WaitForEchoOff());
  child.Type("secret\n");
  EXPECT_EQ(child.Wait(), 0) << child.Output();
  EXPECT_TRUE(child.ReadUntil("got [secret]")) << child.Output();
  // The only "secret" on the terminal is the one the driver printed itself.
  EXPECT_EQ(count(child.Output(), "secret"), 1u) << child.Output();
  EXPECT_TRUE(echoOn(child.Slave()));
}

TEST(HiddenInput, SignalDuringTheReadRestoresEchoAndEndsWithStatusTwo) {
  struct Case {
    const char* name;
    void (*interrupt)(PtyChild&);
  } cases[] = {
      {"Ctrl-C typed at the terminal", [](PtyChild& c) { c.Type("sec\x03"); }},
      {"SIGTERM", [](PtyChild& c) { kill(c.Pid(), SIGTERM); }},
  };
  for (const auto& c : cases) {
    PtyChild child;
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.ReadUntil("Password> ")) << c.name << ": " << child.Output();
    ASSERT_TRUE(child.WaitForEchoOff()) << c.name;
    c.interrupt(child);
    EXPECT_EQ(child.Wait(), 2) << c.name << ": " << child.Output();
    EXPECT_TRUE(echoOn(child.Slave())) << c.name;
    EXPECT_EQ(child.Output().find("sec"), std::string::npos) << c.name << ": " << child.Output();
  }
}

}  // namespace
