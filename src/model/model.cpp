/*
 * Maps each API record to ordered JSON and back. Request bodies leave out empty texts and false
 * switches through putUnlessEmpty and putUnlessFalse, while ObsConfig and the reply records write
 * every key, so their JSON always has the same shape. Reading goes through readRecord, which
 * resets the record and hands a member-reading callback to jsonread::ReadRecord; the list reader
 * applies the ObsConfig reader to each element. Marshal turns a record into compact text and is
 * instantiated here for each record type.
 */
#include "model/model.h"

#include "base/json_read.h"
#include "base/json_text.h"

namespace model {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

void putUnlessEmpty(ordered_json& j, const char* key, const std::string& v) {
  if (!v.empty()) j[key] = v;
}

// Only true is written; an absent key reads back as the default false, so the two are equivalent.
void putUnlessFalse(ordered_json& j, const char* key, bool v) {
  if (v) j[key] = true;
}

// Resets out and reads the members of an object (or nothing, for null).
template <class T, class F>
base::Err readRecord(const json& j, T& out, const char* name, F readMembers) {
  // The reset happens before reading, and the callbacks write into out by reference, so keys the
  // value lacks keep their zero values.
  out = T{};
  return jsonread::ReadRecord(j, name, readMembers);
}

}  // namespace

ordered_json ToJSON(const ConfigBody& v) {
  ordered_json j = ordered_json::object();
  putUnlessEmpty(j, "cluster", v.Cluster);
  putUnlessEmpty(j, "instance", v.Instance);
  putUnlessEmpty(j, "ingestionKey", v.IngestionKey);
  putUnlessFalse(j, "privateEndpoint", v.PrivateEndpoint);
  return j;
}

ordered_json ToJSON(const ModifyBody& v) {
  // Reusing the ConfigBody writer keeps the first four keys identical in name and order to the
  // create body, with newInstance last: {Cluster "c", NewInstance "n"} gives
  // {"cluster":"c","newInstance":"n"}.
  ordered_json j = ToJSON(ConfigBody{v.Cluster, v.Instance, v.IngestionKey, v.PrivateEndpoint});
  putUnlessEmpty(j, "newInstance", v.NewInstance);
  return j;
}

ordered_json ToJSON(const DeleteConfig& v) {
  ordered_json j = ordered_json::object();
  putUnlessEmpty(j, "cluster", v.Cluster);
  putUnlessEmpty(j, "instance", v.Instance);
  return j;
}

ordered_json ToJSON(const ObsConfig& v) {
  ordered_json j = ordered_json::object();
  // Unlike the request bodies, every key is written here even when empty or false.
  j["namespace"] = v.Namespace;
  j["instanceName"] = v.InstanceName;
  j["instanceId"] = v.InstanceID;
  j["crn"] = v.Crn;
  j["agentKey"] = v.AgentKey;
  j["daemonsetName"] = v.DaemonsetName;
  j["agentNamespace"] = v.AgentNamespace;
  j["privateEndpoint"] = v.PrivateEndpoint;
  j["discoveredAgent"] = v.DiscoveredAgent;
  return j;
}

ordered_json ToJSON(const ObsConfigs& v) {
  // An empty list is written as [], never null, although null is also read as an empty list.
  ordered_json j = ordered_json::array();
  for (const ObsConfig& c : v) j.push_back(ToJSON(c));
  return j;
}

ordered_json ToJSON(const ConfigResponse& v) {
  ordered_json j = ordered_json::object();
  j["instanceName"] = v.InstanceName;
  j["instanceId"] = v.InstanceID;
  j["daemonsetName"] = v.DaemonsetName;
  j["ingestionKey"] = v.IngestionKey;
  j["privateEndpoint"] = v.PrivateEndpoint;
  return j;
}

ordered_json ToJSON(const MessageResponse& v) {
  ordered_json j = ordered_json::object();
  j["message"] = v.Message;
  j["level"] = v.Level;
  return j;
}

base::Err FromJSON(const json& j, ConfigBody& out) {
  return readRecord(j, out, "ConfigBody", [&](jsonread::Fields& f) {
    f.Text("cluster", out.Cluster);
    f.Text("instance", out.Instance);
    f.Text("ingestionKey", out.IngestionKey);
    f.Bool("privateEndpoint", out.PrivateEndpoint);
  });
}

base::Err FromJSON(const json& j, ModifyBody& out) {
  return readRecord(j, out, "ModifyBody", [&](jsonread::Fields& f) {
    f.Text("cluster", out.Cluster);
    f.Text("instance", out.Instance);
    f.Text("ingestionKey", out.IngestionKey);
    f.Bool("privateEndpoint", out.PrivateEndpoint);
    f.Text("newInstance", out.NewInstance);
  });
}

base::Err FromJSON(const json& j, DeleteConfig& out) {
  return readRecord(j, out, "DeleteConfig", [&](jsonread::Fields& f) {
    f.Text("cluster", out.Cluster);
    f.Text("instance", out.Instance);
  });
}

base::Err FromJSON(const json& j, ObsConfig& out) {
  return readRecord(j, out, "ObsConfig", [&](jsonread::Fields& f) {
    f.Text("namespace", out.Namespace);
    f.Text("instanceName", out.InstanceName);
    f.Text("instanceId", out.InstanceID);
    f.Text("crn", out.Crn);
    f.Text("agentKey", out.AgentKey);
    f.Text("daemonsetName", out.DaemonsetName);
    f.Text("agentNamespace", out.AgentNamespace);
    f.Bool("privateEndpoint", out.PrivateEndpoint);
    f.Bool("discoveredAgent", out.DiscoveredAgent);
  });
}

base::Err FromJSON(const json& j, ObsConfigs& out) {
  out.clear();
  // A null reply is an empty list without error; any other non-array value is a type error.
  if (j.is_null()) return {};
  if (!j.is_array()) return jsonread::WrongType(j, "ObsConfigs");
  out.reserve(j.size());
  for (const json& item : j) {
    ObsConfig c;
    // On the first element that fails, the list is cleared, so the caller never sees a partly read
    // list.
    if (base::Err err = FromJSON(item, c)) {
      out.clear();
      return err;
    }
    out.push_back(std::move(c));
  }
  return {};
}

base::Err FromJSON(const json& j, ConfigResponse& out) {
  return readRecord(j, out, "ConfigResponse", [&](jsonread::Fields& f) {
    f.Text("instanceName", out.InstanceName);
    f.Text("instanceId", out.InstanceID);
    f.Text("daemonsetName", out.DaemonsetName);
    f.Text("ingestionKey", out.IngestionKey);
    f.Bool("privateEndpoint", out.PrivateEndpoint);
  });
}

base::Err FromJSON(const json& j, MessageResponse& out) {
  return readRecord(j, out, "MessageResponse", [&](jsonread::Fields& f) {
    f.Text("message", out.Message);
    f.Text("level", out.Level);
  });
}

// The template is defined only in this file, so the explicit instantiations below are the only
// Marshal types other files can link against.
template <class T>
std::string Marshal(const T& v) {
  return jsontext::MarshalCompact(ToJSON(v));
}

template std::string Marshal(const ConfigBody&);
template std::string Marshal(const ModifyBody&);
template std::string Marshal(const DeleteConfig&);
template std::string Marshal(const ObsConfig&);
template std::string Marshal(const ObsConfigs&);
template std::string Marshal(const ConfigResponse&);
template std::string Marshal(const MessageResponse&);

}  // namespace model
