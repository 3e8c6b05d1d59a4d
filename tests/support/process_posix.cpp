/*
 * Finds the plug-in executable and runs a child on POSIX. The environment and arguments are built
 * as string arrays, and the child is forked with its standard streams on pipes and replaced by
 * execve. The parent feeds standard input and drains both outputs in one poll loop, checking the
 * kill deadline on each pass, then reaps the child with wait4, which gives the status and peak
 * memory.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/test_paths.h"
#include "support/test_support.h"

extern char** environ;

namespace testsupport {

std::string PluginExecutable() {
  // The same tests can run against another build of the executable, or a
  // wrapper that starts it elsewhere.
  if (const char* p = getenv("SV_E2E_EXECUTABLE"); p && *p) return p;
#ifdef SV_EXECUTABLE
  return testsupport::BesideTests(SV_EXECUTABLE);
#else
  return "build/scrutor-service";
#endif
}

ProcessResult RunChildProcess(const std::string& exe, const std::vector<std::string>& args,
                              const RunOptions& opts) {
  // A map, so later writes win and the child gets each name once, sorted.
  std::map<std::string, std::string> env;
  if (opts.inheritEnv) {
    for (char** e = environ; *e; ++e) {
      std::string kv(*e);
      auto eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
  } else {
    // Without inheritEnv the child sees only PATH, HOME, LANG=C and the sanitizer settings, plus
    // opts.env.
    if (const char* p = getenv("PATH")) env["PATH"] = p;
    if (const char* h = getenv("HOME")) env["HOME"] = h;
    env["LANG"] = "C";
    // Sanitizer settings must reach the child so that it is checked too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = getenv(name)) env[name] = v;
    }
  }
  // opts.env goes last so it overrides both sets; a nullopt value erases, even a name just
  // inherited.
  for (const auto& [k, v] : opts.env) {
    if (v) {
      env[k] = *v;
    } else {
      env.erase(k);
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // argv[0] is exe itself.
  std::vector<std::string> argStrings{exe};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int inPipe[2], outPipe[2], errPipe[2];
  // O_CLOEXEC keeps every pipe end out of the child after execve; the copies dup2 makes on 0, 1
  // and 2 lose that flag and so stay open.
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (opts.closedStdin) {
      // With closedStdin descriptor 0 is closed outright; the pipe is still made, and its read end
      // goes away at execve.
      close(0);
    } else {
      dup2(inPipe[0], 0);
    }
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execve(exe.c_str(), argv.data(), envp.data());
    // Reached only when execve failed, so status 127 tells the test.
    _exit(127);
  }
  // The parent's copies of the child's ends must close, or the reads never see end of file after
  // the child exits.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);

  // Feed standard input and drain both outputs together so no pipe fills up.
  signal(SIGPIPE, SIG_IGN);
  ProcessResult r;
  size_t written = 0;
  int inFd = inPipe[1];
  // An empty stdinText closes the write end at once, so the child reads end of file straight away.
  // With SIGPIPE ignored, writing to a child that has exited fails with an error instead of ending
  // the test process.
  if (opts.stdinText.empty()) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  const auto killAt = std::chrono::steady_clock::now() + opts.killAfter;
  bool killed = false;
  // Ends only when both outputs reach end of file, that is, once every holder of their write ends
  // has gone.
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    int wait = -1;
    if (opts.killAfter.count() > 0 && !killed) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill(pid, SIGKILL);
        killed = true;
      } else {
        // One ms past the time left, so poll returns after the deadline and the next pass sends
        // SIGKILL; after that the wait has no bound.
        wait = static_cast<int>(left.count()) + 1;
      }
    }
    int ready = poll(fds, n, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = write(inFd, opts.stdinText.data() + written, opts.stdinText.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A failed write, as to a child that closed its input, ends the feeding.
        if (w < 0 || written == opts.stdinText.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      bool isOut = fds[i].fd == outPipe[0];
      if (got <= 0) {
        (isOut ? outOpen : errOpen) = false;
      } else {
        (isOut ? r.out : r.err).append(buf, static_cast<size_t>(got));
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int st = 0;
  rusage usage{};
  // Retries only on EINTR; the reap also fills the rusage that maxRSSKiB comes from.
  while (wait4(pid, &st, 0, &usage) < 0 && errno == EINTR) {
  }
  r.maxRSSKiB = usage.ru_maxrss;
  if (WIFEXITED(st)) {
    r.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    // A child killed by SIGKILL (9) gives 137.
    r.status = 128 + WTERMSIG(st);
  }
  return r;
}

bool LanguageFromEnvironment() {
  return true;
}

}  // namespace testsupport
