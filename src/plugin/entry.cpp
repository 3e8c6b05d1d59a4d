#include "plugin/entry.h"

#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "plugin/plugin.h"
#include "plugin/version.h"
#include "sdk/plugin/start.h"

namespace entry {

int Main(int argc, char** argv) {
  plugin::PluginVersion() = plugin::kPluginVersion;
  std::vector<std::string> args(argv, argv + argc);
  try {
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
  } catch (const base::Stop& stop) {
    // A stop before the run began: nothing else can report it.
    std::cerr << stop.Text() << "\n";
    return 2;
  }
}

}  // namespace entry
