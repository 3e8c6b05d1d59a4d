// Test driver: saves the host configuration file or the plug-in's settings
// file through the product's own stores, as a run of the plug-in does, so
// that tests can run many saves at once, kill a save part-way or make one of
// its system calls fail.
//   config_saver host <config.json> <lock file or -> <writer id> <rounds>
//     each round loads the file anew and stores a new pair of tokens
//   config_saver settings <config.json> <key> <value>
//     stores one setting
// A failure prints the text the plug-in would show and ends with status 1.
#include <cstdio>
#include <string>

#include "base/error.h"
#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_config.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: config_saver host <config.json> <lock file or -> <writer id> <rounds>\n"
               "       config_saver settings <config.json> <key> <value>\n");
  return 2;
}

int saveHost(const std::string& path, const std::string& lockArg, const std::string& id, int rounds) {
  std::string lockPath = lockArg == "-" ? std::string() : lockArg;
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  // The plug-in's handler: a stop that ends the run.
  auto handler = [](const base::Err& e) { throw base::Stop("configuration error: " + e.Message()); };
  for (int i = 0; i < rounds; ++i) {
    // A fresh store each round reads the file anew, as a new process would.
    auto store = coreconfig::NewCoreConfigFromPath(path, dir + ".cf/config.json", handler, lockPath);
    std::string suffix = id + "-" + std::to_string(i);
    store->SetIAMTokens("Bearer token-" + suffix, "refresh-" + suffix);
  }
  return 0;
}

int saveSetting(const std::string& path, const std::string& key, const std::string& value) {
  pluginconfig::pluginConfig settings(path);
  if (base::Err err = settings.Set(key, value)) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string kind = argv[1];
  try {
    if (kind == "host" && argc == 6) return saveHost(argv[2], argv[3], argv[4], std::stoi(argv[5]));
    if (kind == "settings" && argc == 5) return saveSetting(argv[2], argv[3], argv[4]);
  } catch (const base::Stop& s) {
    std::fprintf(stderr, "%s\n", s.what());
    return 1;
  }
  return usage();
}
