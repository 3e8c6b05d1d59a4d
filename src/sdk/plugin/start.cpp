#include "sdk/plugin/start.h"

#include <cstdio>

#include "sdk/i18n/shared_i18n.h"

namespace plugin {

namespace {

// A failed write stays in the stream's error state, which the process
// entry checks before it reports success.
void writeAll(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int StartWithArgs(Plugin& p, const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "SendMetadata") {
    PluginMetadata md = p.GetMetadata();
    md.SDKVersion = kSDKVersion;
    writeAll(ToJSON(md));
    return 0;
  }
  std::shared_ptr<PluginContext> ctx = InitPluginContext(p.PluginName());
  sdki18n::InitShared(ctx->Locale());
  return p.Run(*ctx, args);
}

}  // namespace plugin
