// The plug-in context over the files of a temporary configuration directory,
// shared by its tests on every platform and on POSIX alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_context.h"
#include "support/test_support.h"

namespace plugincontexttest {

// A context over the files of one temporary configuration directory, with a
// token service stand-in that records what it was asked.
struct Fixture {
  testsupport::TempDir tmp;
  std::vector<std::string> errors;
  std::vector<plugin::TokenRequest> requests;
  base::Result<plugin::IAMTokens> answer = plugin::IAMTokens{"new-access", "new-refresh", "Bearer"};
  testsupport::ScopedEnv iam{"IAM_ENDPOINT", nullptr};

  std::string Host() const { return tmp.Join("cfg/config.json"); }
  std::string CF() const { return tmp.Join("cfg/.cf/config.json"); }

  std::shared_ptr<plugin::PluginContext> Context() {
    auto store = coreconfig::NewCoreConfigFromPath(
        Host(), CF(), [this](const base::Err& e) { errors.push_back(e.Message()); });
    return plugin::NewPluginContext(tmp.Join("cfg/plugins/scrutor-service"), store,
                                    [this](const plugin::TokenRequest& r) -> base::Result<plugin::IAMTokens> {
                                      requests.push_back(r);
                                      return answer;
                                    });
  }
};

}  // namespace plugincontexttest
