// The error value of a request the configuration API refused: the decoded
// error body, whose text is what the user sees.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/render.h"
#include "errors/errors.h"

namespace resources {

class APIError : public base::Error, public render::Detailed, public errors::ErrorResponse {
 public:
  APIError() = default;
  explicit APIError(errors::ErrorResponse body, std::string data = {})
      : errors::ErrorResponse(std::move(body)), Data(std::move(data)) {}

  // "D (C)\n\nR\nIncident ID: I" with a recovery hint R, else
  // "D (C)\n\nIncident ID: I"; the service's own texts, untranslated,
  // bounded and made inert (base/inert.h).
  std::string Message() const override;
  // The type and every field, for the detailed trace form.
  std::string DetailedText() const override;

  std::string Data;  // "data": read, never shown
};

// The eight keys of the flat error object, "data" last.
nlohmann::ordered_json ToJSON(const APIError& v);
base::Err FromJSON(const nlohmann::json& j, APIError& out);

}  // namespace resources
