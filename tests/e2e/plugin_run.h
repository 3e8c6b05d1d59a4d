// Runs the plug-in executable as the host does: the host's command name and
// namespace in the environment, a fresh configuration home, no colours.
#pragma once

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_support.h"

namespace e2e {

// A loopback address where nothing listens (the discard port).
inline constexpr const char* kClosedRepoURL = "http://127.0.0.1:9/vq/list/scrutor-service";

class PluginRun : public ::testing::Test {
 protected:
  testsupport::ProcessResult Run(const std::vector<std::string>& args, testsupport::RunOptions opts = {}) {
    return testsupport::RunProcess(testsupport::PluginExecutable(), args, HostOptions(std::move(opts)));
  }

  // The options of a run as the host starts it, with the entries of opts.
  testsupport::RunOptions HostOptions(testsupport::RunOptions opts = {}) {
    std::map<std::string, std::optional<std::string>> env = {
        {"NIMBRACLOUD_CLI", "nimbracloud"},
        {"NIMBRACLOUD_PLUGIN_NAMESPACE", "sv"},
        {"NIMBRACLOUD_CONFIG_HOME", home.Join(".nimbracloud")},
        {"HOME", home.Path()},
        // The update check finds nothing listening and stays on this machine.
        {"CKX_PLUGIN_REPO_URL", kClosedRepoURL},
    };
    for (auto& [k, v] : opts.env) env[k] = v;
    opts.env = env;
    return opts;
  }

  static testsupport::RunOptions WithEnv(std::map<std::string, std::optional<std::string>> env) {
    testsupport::RunOptions o;
    o.env = std::move(env);
    return o;
  }

  testsupport::TempDir home;
};

}  // namespace e2e
