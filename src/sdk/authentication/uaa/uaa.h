// The UAA token service client, the twin of the IAM client: the same form
// requests under HTTP Basic client authentication against "/oauth/token",
// with the service's own error body.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sdk/authentication/token_request.h"
#include "sdk/rest/client.h"
#include "sdk/types/unix_time.h"

namespace uaa {

struct Config {
  std::string UAAEndpoint;
  std::string ClientID;
  std::string ClientSecret;
};

struct Token {
  std::string AccessToken;
  std::string RefreshToken;
  std::string TokenType;
  types::UnixTime Expiry;  // "expires_in"
};
base::Err FromJSON(const nlohmann::json& j, Token& t);

// The service's error body: "error" and "error_description".
struct APIError {
  std::string ErrorCode;
  std::string Description;
};
base::Err FromJSON(const nlohmann::json& j, APIError& e);

class Client {
 public:
  virtual ~Client() = default;
  virtual base::Result<Token> GetToken(const authentication::TokenRequest& request) = 0;
  virtual base::Err DisconnectIAM(const std::string& authorization) = 0;
};

std::unique_ptr<Client> NewClient(Config config, rest::Client client);

authentication::TokenRequest RefreshTokenRequest(
    std::string refreshToken, const std::vector<authentication::TokenOption>& options = {});
// grant_type=iam_token with the iam_token parameter.
authentication::TokenRequest ConnectToIAM(std::string iamToken);

}  // namespace uaa
