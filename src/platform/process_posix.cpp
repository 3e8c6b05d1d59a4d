/*
 * On POSIX the arguments are argv unchanged, and the streams need no preparation.
 */
#include "platform/process.h"

namespace platform {

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {}

}  // namespace platform
