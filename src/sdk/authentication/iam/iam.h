// The IAM token service client: refreshes tokens with a form-encoded request
// under HTTP Basic client authentication and maps the service's error codes
// to typed errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/authentication/token_request.h"
#include "sdk/rest/client.h"
#include "sdk/types/unix_time.h"

namespace iam {

struct Config {
  std::string IAMEndpoint;
  std::string TokenEndpoint;  // empty: IAMEndpoint + "/identity/token"
  std::string ClientID;
  std::string ClientSecret;
  std::string UAAClientID;
  std::string UAAClientSecret;
};

// The endpoint with the build's default client credentials.
Config DefaultConfig(std::string iamEndpoint);

struct Token {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
  std::string Scope;
  types::UnixTime Expiry;
  std::string UAAToken;
  std::string UAARefreshToken;
  int64_t IMSUserID = 0;
  std::string IMSToken;
};
base::Err FromJSON(const nlohmann::json& j, Token& t);

struct Requirement {
  std::string ErrorCode;     // "code"
  std::string ErrorMessage;  // "error"
};

// The token service's error body.
struct APIError {
  std::string ErrorCode;
  std::string ErrorMessage;
  std::string ErrorDetails;
  Requirement Requirements;
  // ErrorDetails when not empty, else ErrorMessage.
  std::string errorMessage() const { return ErrorDetails.empty() ? ErrorMessage : ErrorDetails; }
};
base::Err FromJSON(const nlohmann::json& j, APIError& e);

struct Endpoint {
  std::string AuthURL;
  std::string TokenURL;
  std::string PasscodeURL;
};
base::Err FromJSON(const nlohmann::json& j, Endpoint& e);

class Client {
 public:
  virtual ~Client() = default;
  virtual base::Result<Endpoint> GetEndpoint() = 0;
  virtual base::Result<Token> GetToken(const authentication::TokenRequest& request) = 0;
  virtual base::Result<std::string> InitiateIMSPhoneFactor(const authentication::TokenRequest& request) = 0;
};

std::unique_ptr<Client> NewClient(Config config, rest::Client client);

// grant_type=refresh_token with the refresh_token parameter, then each option.
authentication::TokenRequest RefreshTokenRequest(
    std::string refreshToken, const std::vector<authentication::TokenOption>& options = {});

}  // namespace iam
