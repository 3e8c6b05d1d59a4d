/*
 * Gives each authentication error its user-facing text: a translated label from the shared catalog
 * followed by the service's own wording, passed through inert::Echoed so it reaches the user
 * bounded and inert, while error codes are bounded to kEchoLimit and flattened to one line. The
 * New factories wrap each type in a base::Err through base::Make.
 */
#include "sdk/authentication/errors.h"

#include "base/inert.h"
#include "sdk/i18n/shared_i18n.h"

namespace authentication {

using sdki18n::SharedTranslate;

// The token service's texts are shown bounded and inert, like every reply's.

std::string RefreshTokenExpiryError::Message() const {
  // No translated label is added here, so the service's description is the whole message.
  return inert::Echoed(Description);
}

std::string InvalidTokenError::Message() const {
  return SharedTranslate("Invalid token: ") + inert::Echoed(Description);
}

std::string ServerError::Message() const {
  // The {{.Name}} placeholders are filled from the pairs below; the status code is a plain number
  // and needs no bounding, unlike the code and message taken from the reply.
  return SharedTranslate(
      "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}",
      {{"StatusCode", std::to_string(StatusCode)},
       {"ErrorCode", inert::OneLine(inert::Bounded(ErrorCode, inert::kEchoLimit))},
       {"Message", inert::Echoed(Description)}});
}

std::string InvalidGrantTypeError::Message() const {
  return SharedTranslate("Invalid grant type: ") + inert::Echoed(Description);
}

std::string ExternalAuthenticationError::Message() const {
  return SharedTranslate("External authentication failed. Error code: {{.ErrorCode}}, message: {{.Message}}",
                         {{"ErrorCode", inert::OneLine(inert::Bounded(ErrorCode, inert::kEchoLimit))},
                          {"Message", inert::Echoed(ErrorMessage)}});
}

base::Err NewInvalidTokenError(std::string description) {
  return base::Make<InvalidTokenError>(std::move(description));
}
base::Err NewRefreshTokenExpiryError(std::string description) {
  return base::Make<RefreshTokenExpiryError>(std::move(description));
}
base::Err NewServerError(int statusCode, std::string errorCode, std::string description) {
  return base::Make<ServerError>(statusCode, std::move(errorCode), std::move(description));
}
base::Err NewInvalidGrantTypeError(std::string description) {
  return base::Make<InvalidGrantTypeError>(std::move(description));
}

}  // namespace authentication
