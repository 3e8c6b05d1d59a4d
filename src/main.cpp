// Process entry: the exit status is whatever the plug-in's start decided.
#include "platform/process.h"
#include "plugin/entry.h"
#include "sdk/rest/trust_store.h"

int main(int argc, char** argv) {
  platform::PrepareStandardStreams();
  // Set by the build: 0 for the static executable, whose libcurl never has
  // OpenSSL load its configuration file.
  rest::SetTLSLibraryReadsConfig(SV_TLS_LIBRARY_READS_CONFIG);
  return entry::Main(platform::ProcessArguments(argc, argv));
}
