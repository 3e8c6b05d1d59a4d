// The token services refuse with a JSON error record in the reply body; both
// clients read it the same way and differ only in how its code is mapped.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/rest/client.h"

namespace authentication {

// The record a refusal's body decodes into, or nothing when err is not a
// refusal or its body is not such a record.
template <class Record>
std::optional<Record> DecodeRefusal(const base::Err& err) {
  const auto* refusal = err.As<rest::ErrorResponse>();
  if (!refusal) return std::nullopt;
  base::Result<nlohmann::json> body = rest::ParseFirstJSONValue(refusal->Message_);
  if (!body.ok()) return std::nullopt;
  Record record;
  if (FromJSON(body.value(), record)) return std::nullopt;
  return record;
}

}  // namespace authentication
