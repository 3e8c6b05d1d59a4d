/*
 * Converts the API's error body to and from JSON, with the descriptive fields and the incident
 * identifier side by side in one object.
 */
#include "errors/errors.h"

#include "base/json_read.h"

namespace errors {

void PutMembers(nlohmann::ordered_json& j, const ErrorResponse& v) {
  j["incidentID"] = v.ReqID;
  j["code"] = v.ID;
  j["description"] = v.Err;
  j["type"] = v.Type;
  // Optional keys are written only when non-empty; reading a body without them leaves the same
  // empty strings.
  if (!v.RecoveryCLI.empty()) j["recoveryCLI"] = v.RecoveryCLI;
  if (!v.RecoveryUI.empty()) j["recoveryUI"] = v.RecoveryUI;
  if (!v.TerseErr.empty()) j["terseDescription"] = v.TerseErr;
}

nlohmann::ordered_json ToJSON(const ErrorResponse& v) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  PutMembers(j, v);
  return j;
}

base::Err FromJSON(const nlohmann::json& j, ErrorResponse& out) {
  // Reset first, so keys absent from j leave empty fields rather than values from an earlier read.
  out = ErrorResponse{};
  return jsonread::ReadRecord(j, "ErrorResponse", [&out](jsonread::Fields& f) {
    f.Text("incidentID", out.ReqID);
    f.Text("code", out.ID);
    f.Text("description", out.Err);
    f.Text("type", out.Type);
    f.Text("recoveryCLI", out.RecoveryCLI);
    f.Text("recoveryUI", out.RecoveryUI);
    f.Text("terseDescription", out.TerseErr);
  });
}

}  // namespace errors
