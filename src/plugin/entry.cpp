#include "plugin/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/inert.h"
#include "cli/app.h"
#include "plugin/plugin.h"
#include "sdk/plugin/start.h"
#include "sdk/terminal/ui.h"

namespace entry {

namespace {

// Whatever is still buffered for standard output is written now; an error
// of this or any earlier write is returned as text (empty when all arrived),
// so that output the host never got is not reported as success.
std::string outputFailure() {
  std::cout.flush();
  terminal::ConsoleOut().flush();
  errno = 0;
  int rc = std::fflush(stdout);
  int e = errno;
  if (rc == 0 && !std::ferror(stdout) && std::cout.good() && terminal::ConsoleOut().good()) return {};
  return std::string("write standard output: ") + (rc != 0 && e != 0 ? std::strerror(e) : "write error");
}

int run(std::vector<std::string> args) {
  if (args.size() >= 2 && args[1] == "metadata") {
    plugin::CsPlugin p;
    std::cout << plugin::ToReadable(p.GetMetadata()) << "\n";
    return 0;
  }
  if (args.size() >= 2 && args[1] == "SendCompletion") {
    // The completion switch takes the place of "SendCompletion": the list
    // keeps its length and the framework sees the typed words before it.
    std::vector<std::string> rewritten{args[0]};
    rewritten.insert(rewritten.end(), args.begin() + 2, args.end());
    rewritten.push_back(cli::kCompletionFlag);
    args = std::move(rewritten);
  }
  plugin::CsPlugin p;
  return plugin::StartWithArgs(p, std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

int Main(std::vector<std::string> args) {
  int status;
  try {
    status = run(std::move(args));
  } catch (const base::Stop& stop) {
    // A stop before the run began: nothing else can report it.
    terminal::ConsoleErr() << inert::Lines(stop.Text()) << "\n";
    return 2;
  } catch (const std::exception& e) {
    // A library's failure (memory, a conversion) before the run: reported
    // like any other failure of the start, never with a core dump.
    terminal::ConsoleErr() << inert::Lines(e.what()) << "\n";
    return 2;
  }
  if (std::string failure = outputFailure(); !failure.empty()) {
    std::cerr << failure << "\n";
    // Output the host never got (metadata, completions, a command's
    // answer) is a failure, like other failures of the start.
    return status != 0 ? status : 2;
  }
  return status;
}

}  // namespace entry
