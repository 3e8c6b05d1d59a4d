// The stand-in's configurations: per service type and cluster, the list the
// configuration API reports, optionally kept in a JSON file that is replaced
// whole after every change.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.h"
#include "errors/errors.h"
#include "model/model.h"

namespace standin {

// A refusal: the HTTP status and the error body without its incident ID.
struct Refusal {
  int status = 400;
  errors::ErrorResponse body;
};

template <class T>
struct Outcome {
  std::optional<T> value;
  Refusal refusal;  // meaningful when value is empty
};

class ConfigStore {
 public:
  // statePath: the file to load and keep up to date; empty keeps all in memory.
  explicit ConfigStore(std::string statePath = "");
  // Reads the state file when it exists.
  base::Err Load();

  Outcome<model::ConfigResponse> Create(const std::string& type, const model::ConfigBody& body);
  Outcome<model::ObsConfigs> List(const std::string& type, const std::string& cluster);
  Outcome<model::ObsConfig> Show(const std::string& type, const std::string& cluster,
                                 const std::string& instance);
  Outcome<model::MessageResponse> Remove(const std::string& type, const model::DeleteConfig& body);
  Outcome<model::ObsConfig> Modify(const std::string& type, const model::ModifyBody& body);
  Outcome<model::ObsConfig> Discover(const std::string& type, const model::DeleteConfig& body);

 private:
  using Clusters = std::map<std::string, model::ObsConfigs>;
  model::ObsConfig* find(const std::string& type, const std::string& cluster, const std::string& instance);
  // Writes the state file; a failure is logged and the change stays in memory.
  void save();

  std::string statePath_;
  std::mutex mu_;
  std::map<std::string, Clusters> byType_;
};

// Refusals the stand-in sends.
Refusal MissingField(const std::string& name);
Refusal BadRequest(const std::string& why);

}  // namespace standin
