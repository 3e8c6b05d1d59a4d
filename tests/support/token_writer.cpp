// Test driver: writes tokens into a host configuration file the way a token
// refresh does, over and over, so that several copies running at once show
// what concurrent writers leave behind.
//   token_writer <config.json> <writer id> <rounds>
#include <cstdio>
#include <string>

#include "base/error.h"
#include "sdk/configuration/core_config.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: token_writer <config.json> <writer id> <rounds>\n");
    return 2;
  }
  std::string path = argv[1];
  std::string id = argv[2];
  int rounds = std::stoi(argv[3]);
  auto handler = [](const base::Err& e) { throw base::Stop("configuration error: " + e.Message()); };
  try {
    for (int i = 0; i < rounds; ++i) {
      // A fresh store each round reads the file anew, as a new process would.
      auto store = coreconfig::NewCoreConfigFromPath(path, path + ".cf.json", handler);
      std::string suffix = id + "-" + std::to_string(i);
      store->SetIAMToken("Bearer token-" + suffix);
      store->SetIAMRefreshToken("refresh-" + suffix);
    }
  } catch (const base::Stop& s) {
    std::fprintf(stderr, "%s\n", s.what());
    return 1;
  }
  return 0;
}
