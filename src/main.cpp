// Process entry: the exit status is whatever the plug-in's start decided.
#include "plugin/entry.h"

int main(int argc, char** argv) {
  return entry::Main(argc, argv);
}
