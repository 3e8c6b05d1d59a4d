// The ways a token exchange can fail, as typed errors whose texts come from
// the shared catalog.
#pragma once

#include <string>

#include "base/error.h"

namespace authentication {

// Raised when the service reports the token itself as invalid; Description keeps the service's
// wording, which the message shows after a translated prefix.
class InvalidTokenError : public base::Error {
 public:
  explicit InvalidTokenError(std::string description) : Description(std::move(description)) {}
  std::string Message() const override;
  std::string Description;
};

// Raised when the refresh token has expired; its message is the service's description alone.
class RefreshTokenExpiryError : public base::Error {
 public:
  explicit RefreshTokenExpiryError(std::string description) : Description(std::move(description)) {}
  std::string Message() const override;
  std::string Description;
};

// The fallback for any refusal whose code has no dedicated type: it keeps the HTTP status, the
// service's error code and its description, and shows all three.
class ServerError : public base::Error {
 public:
  ServerError(int statusCode, std::string errorCode, std::string description)
      : StatusCode(statusCode), ErrorCode(std::move(errorCode)), Description(std::move(description)) {}
  std::string Message() const override;
  int StatusCode;
  std::string ErrorCode;
  std::string Description;
};

// Raised by the UAA client when the service refuses the grant.
class InvalidGrantTypeError : public base::Error {
 public:
  explicit InvalidGrantTypeError(std::string description) : Description(std::move(description)) {}
  std::string Message() const override;
  std::string Description;
};

// Carries the code and message from the requirements record of an IAM refusal; the IAM client
// builds it with base::Make directly.
class ExternalAuthenticationError : public base::Error {
 public:
  ExternalAuthenticationError(std::string errorCode, std::string errorMessage)
      : ErrorCode(std::move(errorCode)), ErrorMessage(std::move(errorMessage)) {}
  std::string Message() const override;
  std::string ErrorCode;
  std::string ErrorMessage;
};

base::Err NewInvalidTokenError(std::string description);
base::Err NewRefreshTokenExpiryError(std::string description);
base::Err NewServerError(int statusCode, std::string errorCode, std::string description);
base::Err NewInvalidGrantTypeError(std::string description);

}  // namespace authentication
