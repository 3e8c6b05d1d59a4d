// The records of the configuration API: the request bodies the plug-in sends
// and the reply bodies it reads. Written as compact JSON with the keys in
// field order; read leniently (unknown keys ignored, missing keys and nulls
// leave the zero value) but strictly typed.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace model {

// Body of the create operation. Empty texts and a false switch are left out.
struct ConfigBody {
  std::string Cluster;
  std::string Instance;
  std::string IngestionKey;
  bool PrivateEndpoint = false;
};

// Body of the replace operation and of the endpoint switch.
struct ModifyBody {
  std::string Cluster;
  std::string Instance;
  std::string IngestionKey;
  bool PrivateEndpoint = false;
  std::string NewInstance;
};

// Body of the delete and discover operations.
struct DeleteConfig {
  std::string Cluster;
  std::string Instance;
};

// One logging or monitoring configuration as the service reports it.
struct ObsConfig {
  std::string Namespace;
  std::string InstanceName;
  std::string InstanceID;
  std::string Crn;
  std::string AgentKey;
  std::string DaemonsetName;
  std::string AgentNamespace;
  bool PrivateEndpoint = false;
  bool DiscoveredAgent = false;
};

// The list reply; a JSON null reads as an empty list.
using ObsConfigs = std::vector<ObsConfig>;

// Reply of the create operation.
struct ConfigResponse {
  std::string InstanceName;
  std::string InstanceID;
  std::string DaemonsetName;
  std::string IngestionKey;
  bool PrivateEndpoint = false;
};

// Reply of the delete operation.
struct MessageResponse {
  std::string Message;
  std::string Level;
};

nlohmann::ordered_json ToJSON(const ConfigBody& v);
nlohmann::ordered_json ToJSON(const ModifyBody& v);
nlohmann::ordered_json ToJSON(const DeleteConfig& v);
nlohmann::ordered_json ToJSON(const ObsConfig& v);
nlohmann::ordered_json ToJSON(const ObsConfigs& v);
nlohmann::ordered_json ToJSON(const ConfigResponse& v);
nlohmann::ordered_json ToJSON(const MessageResponse& v);

// Reads a parsed JSON value into a record. The record is reset first, so it
// holds only what this value carries; a value of the wrong type is an error.
base::Err FromJSON(const nlohmann::json& j, ConfigBody& out);
base::Err FromJSON(const nlohmann::json& j, ModifyBody& out);
base::Err FromJSON(const nlohmann::json& j, DeleteConfig& out);
base::Err FromJSON(const nlohmann::json& j, ObsConfig& out);
base::Err FromJSON(const nlohmann::json& j, ObsConfigs& out);
base::Err FromJSON(const nlohmann::json& j, ConfigResponse& out);
base::Err FromJSON(const nlohmann::json& j, MessageResponse& out);

// The compact JSON text of a record, as it goes on the wire.
template <class T>
std::string Marshal(const T& v);

}  // namespace model
