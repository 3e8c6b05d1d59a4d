// The seven operations the commands speak with the configuration API. The
// production implementation is the endpoint of the cluster service; tests of
// the commands may give their own.
#pragma once

#include <string>
#include <utility>

#include "base/error.h"
#include "model/model.h"

namespace resources {

class ConfigOperations {
 public:
  virtual ~ConfigOperations() = default;

  // serviceType is "logging" or "monitoring". Every error comes from the
  // request pipeline and is returned unchanged: an APIError for a refusal
  // with an incident ID, otherwise a status or connection error.
  virtual base::Err CreateConfig(const std::string& serviceType, const std::string& cluster,
                                 const std::string& ingestionKey, const std::string& instance,
                                 bool privateEndpoint) = 0;
  // The list is empty when the error is set.
  virtual std::pair<model::ObsConfigs, base::Err> ListConfig(const std::string& serviceType,
                                                             const std::string& cluster) = 0;
  // The record is empty when the error is set.
  virtual std::pair<model::ObsConfig, base::Err> ShowConfig(const std::string& serviceType,
                                                            const std::string& cluster,
                                                            const std::string& instance) = 0;
  // Message and level are empty when the error is set.
  virtual std::pair<model::MessageResponse, base::Err> DeleteConfig(const std::string& serviceType,
                                                                    const std::string& cluster,
                                                                    const std::string& instance) = 0;
  virtual base::Err ReplaceConfig(const std::string& serviceType, const std::string& cluster,
                                  const std::string& instance, const std::string& newInstance,
                                  const std::string& ingestionKey) = 0;
  virtual base::Err EnableConfig(const std::string& serviceType, const std::string& cluster,
                                 const std::string& instance, bool privateEndpoint) = 0;
  virtual base::Err DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                                  const std::string& instance) = 0;
};

}  // namespace resources
