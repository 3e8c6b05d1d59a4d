// Process entry: the exit status is whatever the plug-in's start decided.
#include "platform/process.h"
#include "plugin/entry.h"

int main(int argc, char** argv) {
  platform::PrepareStandardStreams();
  return entry::Main(platform::ProcessArguments(argc, argv));
}
