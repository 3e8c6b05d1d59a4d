/*
 * Turns the decoded error body of a refused request into three forms: the text the user sees, a
 * quoted dump of every field for the detailed trace, and a flat JSON object with "data" placed
 * after the error members.
 */
#include "plugin/resources/api_error.h"

#include <fmt/format.h>

#include "base/inert.h"
#include "base/json_read.h"

namespace resources {

std::string APIError::Message() const {
  // The service's texts may hold anything; its codes are single values.
  const std::string err = inert::Echoed(Err), id = inert::OneLine(inert::Bounded(ID, inert::kEchoLimit)),
                    reqID = inert::OneLine(inert::Bounded(ReqID, inert::kEchoLimit));
  if (!RecoveryCLI.empty())
    return fmt::format("{} ({})\n\n{}\nIncident ID: {}", err, id, inert::Echoed(RecoveryCLI), reqID);
  return fmt::format("{} ({})\n\nIncident ID: {}", err, id, reqID);
}

std::string APIError::DetailedText() const {
  using render::Quote;
  return fmt::format(
      "&resources.APIError{{ErrorResponse:errors.ErrorResponse{{ReqID:{}, userError:errors.userError{{ID:{}, "
      "Err:{}, Type:{}, RecoveryCLI:{}, RecoveryUI:{}, TerseErr:{}}}}}, Data:{}}}",
      Quote(ReqID), Quote(ID), Quote(Err), Quote(Type), Quote(RecoveryCLI), Quote(RecoveryUI),
      Quote(TerseErr), Quote(Data));
}

nlohmann::ordered_json ToJSON(const APIError& v) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  errors::PutMembers(j, v);
  j["data"] = v.Data;
  return j;
}

base::Err FromJSON(const nlohmann::json& j, APIError& out) {
  errors::ErrorResponse body;
  // A body that fails to decode leaves out as an empty APIError, so no fields from an earlier
  // decode survive in it.
  if (base::Err err = errors::FromJSON(j, body)) {
    out = APIError{};
    return err;
  }
  out = APIError(std::move(body));
  // Only an object can carry "data"; for any other shape that errors::FromJSON accepted, Data
  // stays empty.
  if (j.is_object()) {
    jsonread::Fields f(j, "APIError");
    f.Text("data", out.Data);
    return f.Error();
  }
  return {};
}

}  // namespace resources
