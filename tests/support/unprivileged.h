// Runs a check in a forked child that holds no special privileges, so that
// file permissions bind even when the tests run as root (root is dropped to
// the "nobody" ids in the child). Header-only: the unit tests use it without
// another support source.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

struct ChildOutcome {
  bool ran = false;     // false when privileges could not be dropped
  std::string failure;  // empty when the check passed
};

// The check returns an empty text on success, or what went wrong. It must
// make its own files (for example a TempDir) inside the child, where they
// belong to the unprivileged user.
inline ChildOutcome RunUnprivileged(const std::function<std::string()>& check) {
  int fds[2];
  if (pipe(fds) != 0) return {true, "pipe failed"};
  pid_t pid = fork();
  if (pid < 0) return {true, "fork failed"};
  if (pid == 0) {
    close(fds[0]);
    if (geteuid() == 0) {
      const gid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(77);
    }
    std::string failure;
    try {
      failure = check();
    } catch (const std::exception& e) {
      failure = std::string("unexpected exception: ") + e.what();
    }
    ssize_t ignored = write(fds[1], failure.data(), failure.size());
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  std::string failure;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) failure.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return {false, {}};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {true, "child crashed: status " + std::to_string(status)};
  return {true, failure};
}

}  // namespace testsupport
