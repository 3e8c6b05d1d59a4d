// Test driver: the tests' forwarding HTTP proxy as a program, for the
// scripts that run the executable where no test process can reach in (the
// empty root). Writes its port to PORT_FILE, then the request line of every
// request it forwards to standard output, until it is ended.
//   forward_proxy PORT_FILE
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/loopback.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: forward_proxy PORT_FILE\n");
    return 2;
  }
  testsupport::ForwardProxy proxy;
  { std::ofstream(std::string(argv[1]) + ".part") << proxy.port() << "\n"; }
  std::rename((std::string(argv[1]) + ".part").c_str(), argv[1]);
  size_t printed = 0;
  for (;;) {
    std::vector<std::string> lines = proxy.RequestLines();
    for (; printed < lines.size(); ++printed) std::printf("%s\n", lines[printed].c_str());
    std::fflush(stdout);
    ::usleep(50 * 1000);
  }
}
