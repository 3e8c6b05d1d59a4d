// Commands that send no request never map libcurl or the TLS libraries.
#include "e2e/plugin_run.h"

namespace {

using e2e::PluginRun;

TEST_F(PluginRun, SendMetadataMapsNoHTTPLibrary) {
  auto r = Run({"SendMetadata"}, WithEnv({{"LD_DEBUG", "files"}}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The loader's trace names every library it opens.
  ASSERT_NE(r.err.find("libc.so.6"), std::string::npos) << "no loader trace";
  for (const char* lib : {"libcurl", "libssl", "libcrypto", "libnghttp2"}) {
    EXPECT_EQ(r.err.find(lib), std::string::npos) << lib;
  }
}

}  // namespace
