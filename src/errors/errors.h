// The error body the configuration API returns when it refuses a request:
// one flat JSON object with the incident identifier and the descriptive
// fields side by side.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace errors {

// The kind of error, as the service names it.
using ErrorType = std::string;

// The descriptive part of an error body.
struct userError {
  std::string ID;           // "code"
  std::string Err;          // "description"
  ErrorType Type;           // "type"
  std::string RecoveryCLI;  // "recoveryCLI", left out when empty
  std::string RecoveryUI;   // "recoveryUI", left out when empty
  std::string TerseErr;     // "terseDescription", left out when empty
};

// The error body as a whole; the descriptive keys stand at the top level.
struct ErrorResponse : userError {
  std::string ReqID;  // "incidentID"
};

// The keys in order: incidentID, code, description, type, then the three
// optional ones when not empty.
nlohmann::ordered_json ToJSON(const ErrorResponse& v);
// Reads the top-level keys; keys inside nested objects are not looked at.
base::Err FromJSON(const nlohmann::json& j, ErrorResponse& out);

// Adds the members of an error body to an object that is being written or
// read; for records that carry the body's keys at their own top level.
void PutMembers(nlohmann::ordered_json& j, const ErrorResponse& v);

}  // namespace errors
