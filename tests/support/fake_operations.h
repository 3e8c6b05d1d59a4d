// A configuration API that answers from a script and writes down every call,
// for in-process runs of the command actions.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "model/model.h"
#include "plugin/commands/leaf.h"
#include "plugin/resources/operations.h"

namespace testsupport {

// One script is shared by the test and every fake the endpoint maker hands out, so calls and hosts
// from all of them collect in one place, in the order they happened.
struct OperationsScript {
  // Every call as its name and its quoted arguments, e.g.
  // ListConfig("logging", "c1").
  std::vector<std::string> calls;
  // The host flag value of every endpoint made.
  std::vector<std::string> hosts;
  // The error every operation returns; with it the records come back empty.
  base::Err err;
  // What ListConfig returns while err is empty.
  model::ObsConfigs configs;
  // What ShowConfig returns while err is empty.
  model::ObsConfig config;
  // What DeleteConfig returns while err is empty.
  model::MessageResponse message;
};

// Each method first appends its call to the script and only then answers from it, so a call is
// recorded even when it returns the scripted error.
class FakeOperations : public resources::ConfigOperations {
 public:
  // Holds the script by shared pointer, so records written here stay visible to the test after the
  // fake is destroyed.
  explicit FakeOperations(std::shared_ptr<OperationsScript> script) : s_(std::move(script)) {}

  base::Err CreateConfig(const std::string& serviceType, const std::string& cluster,
                         const std::string& ingestionKey, const std::string& instance,
                         bool privateEndpoint) override {
    // The flag is recorded as the word true or false, so it is quoted like every other argument.
    record("CreateConfig", {serviceType, cluster, ingestionKey, instance, word(privateEndpoint)});
    return s_->err;
  }
  std::pair<model::ObsConfigs, base::Err> ListConfig(const std::string& serviceType,
                                                     const std::string& cluster) override {
    record("ListConfig", {serviceType, cluster});
    // The error is checked after recording, so a failing call still shows up in calls.
    if (s_->err) return {{}, s_->err};
    return {s_->configs, {}};
  }
  std::pair<model::ObsConfig, base::Err> ShowConfig(const std::string& serviceType,
                                                    const std::string& cluster,
                                                    const std::string& instance) override {
    record("ShowConfig", {serviceType, cluster, instance});
    if (s_->err) return {{}, s_->err};
    return {s_->config, {}};
  }
  std::pair<model::MessageResponse, base::Err> DeleteConfig(const std::string& serviceType,
                                                            const std::string& cluster,
                                                            const std::string& instance) override {
    record("DeleteConfig", {serviceType, cluster, instance});
    if (s_->err) return {{}, s_->err};
    return {s_->message, {}};
  }
  base::Err ReplaceConfig(const std::string& serviceType, const std::string& cluster,
                          const std::string& instance, const std::string& newInstance,
                          const std::string& ingestionKey) override {
    record("ReplaceConfig", {serviceType, cluster, instance, newInstance, ingestionKey});
    return s_->err;
  }
  base::Err EnableConfig(const std::string& serviceType, const std::string& cluster,
                         const std::string& instance, bool privateEndpoint) override {
    record("EnableConfig", {serviceType, cluster, instance, word(privateEndpoint)});
    return s_->err;
  }
  base::Err DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                          const std::string& instance) override {
    record("DiscoverAgent", {serviceType, cluster, instance});
    return s_->err;
  }

 private:
  static std::string word(bool b) { return b ? "true" : "false"; }
  void record(const std::string& name, const std::vector<std::string>& args) {
    std::string call = name + "(";
    // The first argument gets a bare quote and each later one a comma, a blank and a quote;
    // record("ListConfig", {"logging", "c1"}) gives ListConfig("logging", "c1").
    for (size_t i = 0; i < args.size(); ++i) call += (i ? ", \"" : "\"") + args[i] + "\"";
    s_->calls.push_back(call + ")");
  }

  std::shared_ptr<OperationsScript> s_;
};

// Dependencies whose endpoint maker hands out fakes that share the script.
inline leaf::Deps DepsWithFakeOperations(const std::shared_ptr<OperationsScript>& script) {
  // Starts from the system dependencies, so the endpoint maker is the only thing replaced.
  leaf::Deps deps = leaf::SystemDeps();
  // Each call logs the host it was given and returns a new fake over the same script; two
  // endpoints therefore give two hosts but one shared list of calls.
  deps.endpoint = [script](const std::string& host) -> std::unique_ptr<resources::ConfigOperations> {
    script->hosts.push_back(host);
    return std::make_unique<FakeOperations>(script);
  };
  return deps;
}

}  // namespace testsupport
