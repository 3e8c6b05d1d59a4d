// The command line, parsed and run in-process against the real command tree:
// every argument list ends with an exit status the host knows, without an
// escaping exception, a prompt that waits, or a request leaving the process
// (the endpoint maker hands out an in-memory configuration service).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "fuzz_support.h"
#include "plugin/commands/leaf.h"
#include "plugin/plugin.h"
#include "plugin/resources/operations.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"
#include "support/fake_context.h"
#include "support/fake_input.h"

namespace {

// The configuration service as an in-memory table with one entry.
class Service : public resources::ConfigOperations {
 public:
  static void CheckCall(const std::string& serviceType, const std::string& cluster) {
    FUZZ_CHECK(serviceType == "logging" || serviceType == "monitoring");
    // The cluster reaches the service trimmed; a value made only of blanks
    // counts as given and arrives empty.
    FUZZ_CHECK(cluster == strs::TrimSpace(cluster));
  }
  static model::ObsConfig Entry() {
    model::ObsConfig c;
    c.InstanceName = "logs-eu";
    c.InstanceID = "0b6a2c4e-1111-4f2a-9c3d-7e5f8a9b0c1d";
    c.Crn = "crn:v1:nimbra:public:logdna:nb-eu:a/0123456789abcdef::";
    c.Namespace = "scrutor";
    c.DaemonsetName = "scrutor-agent";
    c.AgentNamespace = "scrutor";
    return c;
  }

  base::Err CreateConfig(const std::string& serviceType, const std::string& cluster, const std::string&,
                         const std::string&, bool) override {
    CheckCall(serviceType, cluster);
    return {};
  }
  std::pair<model::ObsConfigs, base::Err> ListConfig(const std::string& serviceType,
                                                     const std::string& cluster) override {
    CheckCall(serviceType, cluster);
    return {{Entry()}, {}};
  }
  std::pair<model::ObsConfig, base::Err> ShowConfig(const std::string& serviceType,
                                                    const std::string& cluster, const std::string&) override {
    CheckCall(serviceType, cluster);
    return {Entry(), {}};
  }
  std::pair<model::MessageResponse, base::Err> DeleteConfig(const std::string& serviceType,
                                                            const std::string& cluster,
                                                            const std::string&) override {
    CheckCall(serviceType, cluster);
    return {{"deleted", "info"}, {}};
  }
  base::Err ReplaceConfig(const std::string& serviceType, const std::string& cluster, const std::string&,
                          const std::string&, const std::string&) override {
    CheckCall(serviceType, cluster);
    return {};
  }
  base::Err EnableConfig(const std::string& serviceType, const std::string& cluster, const std::string&,
                         bool) override {
    CheckCall(serviceType, cluster);
    return {};
  }
  base::Err DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                          const std::string&) override {
    CheckCall(serviceType, cluster);
    return {};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    terminal::SetColorsEnabledForTest(false);
    return true;
  }();
  (void)once;
  // Arguments are separated by NUL bytes; a long list says nothing more.
  fuzzsupport::Reader in(data, size);
  std::vector<std::string> args;
  while (!in.empty() && args.size() < 24) args.push_back(in.Until('\0'));

  // One plug-in object serves every run, as the host's process would if it
  // ran several command lines: building the tree and the catalogs once keeps
  // the fuzzer fast. Its input stays at the end, so a prompt reads nothing.
  static testsupport::FakeContext ctx;
  static testsupport::FakeInput input("");
  static std::ostringstream out, err;
  static plugin::CsPlugin p = [] {
    leaf::Deps deps = leaf::SystemDeps();
    deps.endpoint = [](const std::string&) -> std::unique_ptr<resources::ConfigOperations> {
      return std::make_unique<Service>();
    };
    deps.sleep = [](std::chrono::milliseconds) {};
    return plugin::CsPlugin(std::make_unique<terminal::TerminalUI>(input, out, err), std::move(deps));
  }();
  out.str("");
  err.str("");
  out.clear();
  err.clear();
  const int status = p.Run(ctx, args);
  FUZZ_CHECK(status >= 0 && status <= 3);
  // A failure says so on the error stream.
  if (status == 1 || status == 2) FUZZ_CHECK(err.str().rfind("FAILED\n", 0) == 0);
  return 0;
}
