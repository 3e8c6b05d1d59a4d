// sv-standin: the local stand-in cloud. Prints where it listens on its first
// line (or writes the port to a file) and serves until SIGTERM or SIGINT.
#include <pthread.h>
#include <csignal>
#include <cstdio>

#include <charconv>
#include <string>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "standin.h"

namespace {

const char* const kUsage =
    "usage: sv-standin [--port-file FILE] [--state FILE] [--clusters a,b] [--token-ttl SECONDS]\n"
    "                  [--latency-ms N] [--fail-503 N] [--drop N] [--https --ca-out FILE]\n"
    "                  [--latest-version X.Y.Z | --repo-dir DIR] [--print-token]\n";

// Accepts only a whole non-negative decimal: "12x" fails because parsing stops before the end,
// "-3" parses but fails the sign check, and empty text fails with an error code.
bool number(std::string_view text, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// Splits on commas and drops empty pieces: "a,,b," gives {"a","b"} and "" gives an empty list; the
// loop runs while start <= size so the piece after the last comma is taken.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  standin::Options options;
  std::string portFile;
  bool printToken = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the flag's value and advances i past it, so the loop does not
    // read it as a flag; false when the flag comes last.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    // The 1,000,000,000 cap keeps the cast safe for the int fields; the target type is taken from
    // the field, so --token-ttl stays 64-bit.
    auto count = [&](auto& out) {
      std::string text;
      int64_t n = 0;
      if (!value(text) || !number(text, n) || n > 1'000'000'000) return false;
      out = static_cast<std::remove_reference_t<decltype(out)>>(n);
      return true;
    };
    std::string text;
    bool ok = true;
    if (arg == "--port-file")
      ok = value(portFile);
    else if (arg == "--state")
      ok = value(options.statePath);
    else if (arg == "--clusters")
      ok = value(text), options.clusters = splitList(text);
    else if (arg == "--token-ttl")
      ok = count(options.tokenTTLSeconds);
    else if (arg == "--latency-ms")
      ok = count(options.latencyMs);
    else if (arg == "--fail-503")
      ok = count(options.fail503);
    else if (arg == "--drop")
      ok = count(options.drop);
    else if (arg == "--https")
      options.https = true;
    else if (arg == "--ca-out")
      ok = value(options.caOut);
    else if (arg == "--latest-version")
      ok = value(options.latestVersion);
    else if (arg == "--repo-dir")
      ok = value(options.repoDir);
    else if (arg == "--print-token")
      printToken = true;
    else if (arg == "--help" || arg == "-h")
      return std::fputs(kUsage, stdout), 0;
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "sv-standin: bad argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (options.https && options.caOut.empty()) {
    std::fprintf(stderr, "sv-standin: --https needs --ca-out FILE\n");
    return 2;
  }

  // Signals go to one waiting thread, which stops the server; the other
  // threads never see them. A peer that goes away must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Blocked before the server or the waiter thread exists, so every thread made later inherits the
  // mask and only sigwait receives the stop signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  standin::Standin server(options);
  if (base::Err err = server.Bind()) {
    std::fprintf(stderr, "sv-standin: %s\n", err.Message().c_str());
    return 1;
  }
  if (!portFile.empty()) {
    // The port goes to the file only after Bind succeeded, and is written atomically so a reader
    // polling it never sees a partial number.
    if (base::Err err = platform::WriteFileAtomic(portFile, std::to_string(server.Port()) + "\n")) {
      std::fprintf(stderr, "sv-standin: %s\n", err.Message().c_str());
      return 1;
    }
  }
  std::printf("listening on %s\n", server.URL().c_str());
  if (printToken) {
    auto [access, refresh] = server.IssueTokens("standin-user");
    std::printf("access token: %s\nrefresh token: %s\n", access.c_str(), refresh.c_str());
  }
  // Flushed because stdout to a pipe is buffered, and a parent waiting for the first line would
  // otherwise block.
  std::fflush(stdout);

  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
  });
  server.Run();
  // Run also ends when the server fails; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  // Exit status 0 covers both a signal stop and a server failure.
  return 0;
}
