// Test driver: writes tokens into a host configuration file the way a token
// refresh does, over and over, so that several copies running at once show
// what concurrent writers leave behind.
//   token_writer <config.json> <writer id> <rounds> [<lock file>]
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/error.h"
#include "sdk/configuration/core_config.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: token_writer <config.json> <writer id> <rounds> [<lock file>]\n");
    return 2;
  }
  std::string lockPath = argc == 5 ? argv[4] : "";
  std::string path = argv[1];
  std::string id = argv[2];
  int rounds = std::stoi(argv[3]);
  auto handler = [](const base::Err& e) { throw base::Stop("configuration error: " + e.Message()); };
  try {
    for (int i = 0; i < rounds; ++i) {
      // A fresh store each round reads the file anew, as a new process would.
      auto store = coreconfig::NewCoreConfigFromPath(path, path + ".cf.json", handler, lockPath);
      std::string suffix = id + "-" + std::to_string(i);
      // Read first, as a run does before it decides to refresh, then wait
      // as long as a token request takes: others write meanwhile.
      if (store->IAMToken().empty()) return 3;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      store->SetIAMTokens("Bearer token-" + suffix, "refresh-" + suffix);
    }
  } catch (const base::Stop& s) {
    std::fprintf(stderr, "%s\n", s.what());
    return 1;
  }
  return 0;
}
