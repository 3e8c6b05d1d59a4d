// The configuration records the read tests answer with, as the service sends
// them, and what the commands print for them: the detail table of one record,
// the column table of both and their JSON output. The unit tests decode the
// same records that the end-to-end tests serve.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "support/secret_scan.h"

namespace testsupport::records {

// Every field the commands show, a name with blanks around it, the canary
// agent key and a field the plug-in does not know.
inline const std::string kFull =
    R"({"namespace":"nimbra-observe","instanceName":"  inst-a ","instanceId":"id-a","crn":"crn:a",)"
    R"("agentKey":")" +
    canary::kAgentKey +
    R"(","daemonsetName":"ds","agentNamespace":"ns-a","privateEndpoint":true,)"
    R"("discoveredAgent":false,"extra":1})";
// A name and a switch, nothing else.
inline const std::string kSparse = R"({"instanceName":"inst-b","discoveredAgent":true})";

// The two-column table of one record as the text output prints it, values as
// shown: a header line of blank cells padded to the widest label, then one
// row a field.
inline std::string Detail(const std::string& name, const std::string& id, const std::string& crn,
                          const std::string& agentNamespace, const std::string& privateEndpoint,
                          const std::string& discoveredAgent) {
  std::string table = std::string(23, ' ') + "\n";
  table += "Instance name:      " + name + "   \n";
  table += "Instance ID:        " + id + "   \n";
  table += "CRN:                " + crn + "   \n";
  table += "Agent Namespace:    " + agentNamespace + "   \n";
  table += "Private Endpoint:   " + privateEndpoint + "   \n";
  table += "Discovered Agent:   " + discoveredAgent + "   \n";
  return table;
}

// The detail tables: the name trimmed, a missing text as "-".
inline const std::string kFullDetail = Detail("inst-a", "id-a", "crn:a", "ns-a", "true", "false");
inline const std::string kSparseDetail = Detail("inst-b", "-", "-", "-", "false", "true");

// The column table of both records, the full one first: values as received.
inline const std::string kBothTable =
    "Instance name   Instance ID   CRN     Agent Namespace   Private Endpoint   Discovered Agent   \n"
    "  inst-a        id-a          crn:a   ns-a              true               false   \n"
    "inst-b                                                  false              true   \n";

// The JSON output of one record: every field of the record, in this order,
// the agent key masked.
inline nlohmann::ordered_json Output(const std::string& ns, const std::string& name, const std::string& id,
                                     const std::string& crn, const std::string& agentKey,
                                     const std::string& daemonset, const std::string& agentNamespace,
                                     bool privateEndpoint, bool discoveredAgent) {
  return {{"namespace", ns},
          {"instanceName", name},
          {"instanceId", id},
          {"crn", crn},
          {"agentKey", agentKey},
          {"daemonsetName", daemonset},
          {"agentNamespace", agentNamespace},
          {"privateEndpoint", privateEndpoint},
          {"discoveredAgent", discoveredAgent}};
}

inline const nlohmann::ordered_json kFullOutput = Output("nimbra-observe", "  inst-a ", "id-a", "crn:a",
                                                         "[PRIVATE DATA HIDDEN]", "ds", "ns-a", true, false);
inline const nlohmann::ordered_json kSparseOutput = Output("", "inst-b", "", "", "", "", "", false, true);
// A record with no field set.
inline const nlohmann::ordered_json kEmptyOutput = Output("", "", "", "", "", "", "", false, false);

}  // namespace testsupport::records
