/*
 * Implements the UAA client in the same shape as the IAM one: form posts to the UAA endpoint under
 * Basic client authentication, with refusals mapped by doRequest from the service's error and
 * error_description record into typed errors. RefreshTokenRequest and ConnectToIAM build the
 * TokenRequests that GetToken sends, and DisconnectIAM uses the caller's own authorization instead
 * of the client credentials.
 */
#include "sdk/authentication/uaa/uaa.h"

#include "base/base64.h"
#include "base/json_read.h"
#include "sdk/authentication/errors.h"
#include "sdk/authentication/refusal.h"

namespace uaa {

namespace {

using authentication::TokenRequest;

base::Err doRequest(const rest::Client& client, rest::Request& request, const rest::Destination& reply) {
  auto [resp, err] = client.Do(request, reply);
  std::optional<APIError> decoded = authentication::DecodeRefusal<APIError>(err);
  // Anything but a refusal carrying a non-empty error code, success included, is returned
  // unchanged.
  if (!decoded || decoded->ErrorCode.empty()) return err;
  const APIError& apiErr = *decoded;
  const int status = err.As<rest::ErrorResponse>()->StatusCode;
  // Both checked codes are matched exactly; any other spelling falls through to ServerError.
  if (apiErr.ErrorCode == "invalid-token") return authentication::NewInvalidTokenError(apiErr.Description);
  if (apiErr.ErrorCode == "invalid_grant")
    return authentication::NewInvalidGrantTypeError(apiErr.Description);
  // Codes other than the two above become a ServerError that keeps the HTTP status.
  return authentication::NewServerError(status, apiErr.ErrorCode, apiErr.Description);
}

class client : public Client {
 public:
  client(Config config, rest::Client rc) : config_(std::move(config)), rest_(std::move(rc)) {}

  base::Result<Token> GetToken(const TokenRequest& request) override {
    url::Values v;
    request.SetValue(v);
    // Without requested kinds, the empty response_type SetValue wrote is replaced with uaa.
    if (request.ResponseTypes().empty()) v["response_type"] = {"uaa"};
    // scope is always sent as one empty value, replacing any scope parameter the request carried.
    v["scope"] = {""};
    rest::Request r = rest::PostRequest(config_.UAAEndpoint + "/oauth/token");
    r.Set("Authorization", "Basic " + base64::StdEncode(config_.ClientID + ":" + config_.ClientSecret));
    for (const auto& [name, list] : v) {
      for (const std::string& value : list) r.Field(name, value);
    }
    Token t;
    if (base::Err err = doRequest(rest_, r, rest::Destination::Into(t))) return err;
    return t;
  }

  base::Err DisconnectIAM(const std::string& authorization) override {
    rest::Request r = rest::PostRequest(config_.UAAEndpoint + "/oauth/token/disconnect");
    // The caller's Authorization value is sent exactly as given, not the client's Basic
    // credentials.
    r.Set("Authorization", authorization);
    return doRequest(rest_, r, {});
  }

 private:
  Config config_;
  rest::Client rest_;
};

}  // namespace

base::Err FromJSON(const nlohmann::json& j, Token& t) {
  return jsonread::ReadRecord(j, "a token reply", [&t](jsonread::Fields& f) {
    f.Text("access_token", t.AccessToken);
    f.Text("refresh_token", t.RefreshToken);
    f.Text("token_type", t.TokenType);
    // expires_in is read through types::ReadTime, the same reader the IAM client uses for its
    // expiration field.
    types::ReadTime(f, "expires_in", t.Expiry);
  });
}

base::Err FromJSON(const nlohmann::json& j, APIError& e) {
  return jsonread::ReadRecord(j, "an error reply", [&e](jsonread::Fields& f) {
    f.Text("error", e.ErrorCode);
    f.Text("error_description", e.Description);
  });
}

std::unique_ptr<Client> NewClient(Config config, rest::Client client) {
  return std::make_unique<class client>(std::move(config), std::move(client));
}

TokenRequest RefreshTokenRequest(std::string refreshToken,
                                 const std::vector<authentication::TokenOption>& options) {
  TokenRequest r("refresh_token");
  r.SetTokenParam("refresh_token", std::move(refreshToken));
  for (const auto& option : options) r.WithOption(option);
  return r;
}

// Unlike RefreshTokenRequest this takes no options, so response types stay empty and GetToken asks
// for uaa.
TokenRequest ConnectToIAM(std::string iamToken) {
  TokenRequest r("iam_token");
  r.SetTokenParam("iam_token", std::move(iamToken));
  return r;
}

}  // namespace uaa
