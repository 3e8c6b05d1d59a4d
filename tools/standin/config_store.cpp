/*
 * Holds observability configurations in memory, grouped by type, then by cluster, then kept as a
 * list, with a mutex guarding access. Each public operation checks its required fields before
 * taking the lock, then looks up configurations with find, which matches an instance by name or by
 * ID. Every operation that changes state rewrites the whole state file through save while still
 * holding the lock. Load reads that file back and replaces what is in memory. Results are Outcome
 * pairs: a value, or a Refusal carrying an HTTP status and an error body.
 */
#include "config_store.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "platform/files.h"
#include "plugin/resources/endpoint.h"

namespace standin {
namespace {

Refusal refusal(int status, const std::string& code, const std::string& type, const std::string& description,
                const std::string& recovery = "") {
  Refusal r;
  r.status = status;
  r.body.ID = code;
  r.body.Err = description;
  r.body.Type = type;
  r.body.RecoveryCLI = recovery;
  return r;
}

Refusal unknownInstance(const std::string& cluster, const std::string& instance) {
  return refusal(404, "E0404", "NotFound",
                 "No configuration for instance '" + instance + "' was found in cluster '" + cluster + "'.",
                 "List the configurations of the cluster to see which instances it uses.");
}

Refusal duplicateInstance(const std::string& cluster, const std::string& instance) {
  return refusal(409, "E0409", "Conflict",
                 "Cluster '" + cluster + "' already has a configuration for instance '" + instance + "'.");
}

bool uses(const model::ObsConfig& c, const std::string& instance) {
  return c.InstanceName == instance || c.InstanceID == instance;
}

// Only "logging" maps to logdna-agent; every other type, including an unknown one, gets
// sysdig-agent.
std::string daemonsetFor(const std::string& type) {
  return type == "logging" ? "logdna-agent" : "sysdig-agent";
}

// Each call generates a fresh instance ID, and a fresh agent key when none is given. For type
// logging with ID X, the CRN is "crn:v1:nimbra:public:logdna:nb-south:a/standin:X::".
model::ObsConfig newConfig(const std::string& type, const std::string& instance, const std::string& key,
                           bool privateEndpoint, bool discovered) {
  model::ObsConfig c;
  c.Namespace = "nimbra-observe";
  c.InstanceName = instance;
  c.InstanceID = resources::generateRequestID();
  c.Crn = "crn:v1:nimbra:public:" + std::string(type == "logging" ? "logdna" : "sysdig") +
          ":nb-south:a/standin:" + c.InstanceID + "::";
  c.AgentKey = key.empty() ? resources::generateRequestID() : key;
  c.DaemonsetName = daemonsetFor(type);
  c.AgentNamespace = c.Namespace;
  c.PrivateEndpoint = privateEndpoint;
  c.DiscoveredAgent = discovered;
  return c;
}

}  // namespace

Refusal MissingField(const std::string& name) {
  return refusal(400, "E0400", "BadRequest", "The request is missing the required field '" + name + "'.");
}

Refusal BadRequest(const std::string& why) {
  return refusal(400, "E0400", "BadRequest", "The request could not be read: " + why);
}

ConfigStore::ConfigStore(std::string statePath) : statePath_(std::move(statePath)) {}

base::Err ConfigStore::Load() {
  // With no state path or no file yet, Load succeeds and leaves memory untouched.
  if (statePath_.empty() || !platform::PathExists(statePath_)) return {};
  base::Result<std::string> text = platform::ReadFile(statePath_);
  if (!text.ok()) return text.error();
  base::Result<nlohmann::json> j = jsontext::ParseLenient(text.value());
  if (!j.ok()) return j.error();
  if (!j.value().is_object()) return base::NewError(statePath_ + ": not a JSON object");
  // The lock is taken only after the file is read and parsed, so file input never happens under
  // the mutex.
  std::lock_guard lock(mu_);
  byType_.clear();
  for (const auto& [type, clusters] : j.value().items()) {
    if (!clusters.is_object()) return base::NewError(statePath_ + ": '" + type + "' is not an object");
    for (const auto& [cluster, list] : clusters.items()) {
      model::ObsConfigs configs;
      if (base::Err err = model::FromJSON(list, configs)) return err;
      byType_[type][cluster] = std::move(configs);
    }
  }
  return {};
}

// Callers already hold mu_. A failed write is only logged, so the in-memory change still stands.
void ConfigStore::save() {
  if (statePath_.empty()) return;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [type, clusters] : byType_) {
    for (const auto& [cluster, list] : clusters) j[type][cluster] = model::ToJSON(list);
  }
  // Invalid UTF-8 is replaced instead of making dump throw.
  std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (base::Err err = platform::WriteFileAtomic(statePath_, text)) {
    std::fprintf(stderr, "sv-standin: %s\n", err.Message().c_str());
  }
}

// Callers must hold mu_. The pointer points into the cluster's vector and stays valid only until
// that vector changes; the first match in list order wins.
model::ObsConfig* ConfigStore::find(const std::string& type, const std::string& cluster,
                                    const std::string& instance) {
  auto t = byType_.find(type);
  if (t == byType_.end()) return nullptr;
  auto list = t->second.find(cluster);
  if (list == t->second.end()) return nullptr;
  for (model::ObsConfig& c : list->second) {
    if (uses(c, instance)) return &c;
  }
  return nullptr;
}

Outcome<model::ConfigResponse> ConfigStore::Create(const std::string& type, const model::ConfigBody& body) {
  if (body.Cluster.empty()) return {{}, MissingField("cluster")};
  if (body.Instance.empty()) return {{}, MissingField("instance")};
  std::lock_guard lock(mu_);
  // A duplicate is detected by either name or ID, so a new name that equals an existing ID also
  // gives 409.
  if (find(type, body.Cluster, body.Instance)) return {{}, duplicateInstance(body.Cluster, body.Instance)};
  model::ObsConfig c = newConfig(type, body.Instance, body.IngestionKey, body.PrivateEndpoint, false);
  byType_[type][body.Cluster].push_back(c);
  save();
  return {model::ConfigResponse{c.InstanceName, c.InstanceID, c.DaemonsetName, c.AgentKey, c.PrivateEndpoint},
          {}};
}

Outcome<model::ObsConfigs> ConfigStore::List(const std::string& type, const std::string& cluster) {
  if (cluster.empty()) return {{}, MissingField("cluster")};
  std::lock_guard lock(mu_);
  auto t = byType_.find(type);
  // An unknown type or cluster gives an empty list, not a refusal; the list is returned as a copy.
  if (t == byType_.end()) return {model::ObsConfigs{}, {}};
  auto c = t->second.find(cluster);
  return {c == t->second.end() ? model::ObsConfigs{} : c->second, {}};
}

Outcome<model::ObsConfig> ConfigStore::Show(const std::string& type, const std::string& cluster,
                                            const std::string& instance) {
  if (cluster.empty()) return {{}, MissingField("cluster")};
  if (instance.empty()) return {{}, MissingField("instance")};
  std::lock_guard lock(mu_);
  model::ObsConfig* c = find(type, cluster, instance);
  if (!c) return {{}, unknownInstance(cluster, instance)};
  return {*c, {}};
}

Outcome<model::MessageResponse> ConfigStore::Remove(const std::string& type,
                                                    const model::DeleteConfig& body) {
  if (body.Cluster.empty()) return {{}, MissingField("cluster")};
  if (body.Instance.empty()) return {{}, MissingField("instance")};
  std::lock_guard lock(mu_);
  model::ObsConfig* found = find(type, body.Cluster, body.Instance);
  if (!found) return {{}, unknownInstance(body.Cluster, body.Instance)};
  model::ObsConfigs& list = byType_[type][body.Cluster];
  // The name is saved before erase, which invalidates found; the index comes from found's offset
  // in the vector.
  std::string name = found->InstanceName;
  list.erase(list.begin() + (found - list.data()));
  // An emptied cluster is dropped so neither List nor the state file keeps empty entries.
  if (list.empty()) byType_[type].erase(body.Cluster);
  save();
  return {model::MessageResponse{"The configuration for instance '" + name + "' was removed from cluster '" +
                                     body.Cluster + "'.",
                                 "info"},
          {}};
}

// A new instance or a new key replaces them; a request with neither switches
// the endpoint (the public switch leaves privateEndpoint out, as false is).
Outcome<model::ObsConfig> ConfigStore::Modify(const std::string& type, const model::ModifyBody& body) {
  if (body.Cluster.empty()) return {{}, MissingField("cluster")};
  if (body.Instance.empty()) return {{}, MissingField("instance")};
  std::lock_guard lock(mu_);
  model::ObsConfig* c = find(type, body.Cluster, body.Instance);
  if (!c) return {{}, unknownInstance(body.Cluster, body.Instance)};
  bool replace = !body.NewInstance.empty() || !body.IngestionKey.empty();
  // Renaming to a name that is not already this configuration's name or ID builds a new
  // configuration with a fresh ID, the given key or a generated one, and the current endpoint. A
  // new instance equal to the current name or ID falls through to the key branch.
  if (!body.NewInstance.empty() && !uses(*c, body.NewInstance)) {
    if (find(type, body.Cluster, body.NewInstance))
      return {{}, duplicateInstance(body.Cluster, body.NewInstance)};
    model::ObsConfig renamed =
        newConfig(type, body.NewInstance, body.IngestionKey, c->PrivateEndpoint, false);
    *c = renamed;
  } else if (!body.IngestionKey.empty()) {
    c->AgentKey = body.IngestionKey;
  }
  // A request with no new instance and no key sets the endpoint outright. Example:
  // {PrivateEndpoint:false} switches to public, while {IngestionKey:"k", PrivateEndpoint:false}
  // replaces the key and keeps the endpoint.
  if (!replace || body.PrivateEndpoint) c->PrivateEndpoint = body.PrivateEndpoint;
  model::ObsConfig result = *c;
  save();
  return {result, {}};
}

Outcome<model::ObsConfig> ConfigStore::Discover(const std::string& type, const model::DeleteConfig& body) {
  if (body.Cluster.empty()) return {{}, MissingField("cluster")};
  if (body.Instance.empty()) return {{}, MissingField("instance")};
  std::lock_guard lock(mu_);
  if (find(type, body.Cluster, body.Instance)) return {{}, duplicateInstance(body.Cluster, body.Instance)};
  // A discovered configuration gets a generated key and a public endpoint.
  model::ObsConfig c = newConfig(type, body.Instance, "", false, true);
  byType_[type][body.Cluster].push_back(c);
  save();
  return {c, {}};
}

}  // namespace standin
