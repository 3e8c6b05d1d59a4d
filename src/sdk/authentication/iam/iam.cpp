/*
 * Implements the IAM client over a rest::Client: each call builds a request, sends it through
 * doRequest, and either fills a Token, an Endpoint or a bare token string or returns a typed
 * error. Token and phone-factor requests are form posts with Basic client authentication from
 * ClientID and ClientSecret, carrying the TokenRequest's grant type, response types and parameters
 * as fields. Refusals are decoded into APIError by DecodeRefusal, which reads them with the
 * APIError FromJSON overload, and are mapped by their errorCode; anything else is returned
 * unchanged.
 */
#include "sdk/authentication/iam/iam.h"

#include <algorithm>

#include "base/base64.h"
#include "base/build_settings.h"
#include "base/json_read.h"
#include "sdk/authentication/errors.h"
#include "sdk/authentication/refusal.h"

namespace iam {

namespace {

using authentication::TokenRequest;

// Sends the request and turns a refusal into the error its code names.
base::Err doRequest(const rest::Client& client, rest::Request& request, const rest::Destination& reply) {
  auto [resp, err] = client.Do(request, reply);
  std::optional<APIError> decoded = authentication::DecodeRefusal<APIError>(err);
  // A transport failure, a refusal without a JSON error record, or a record with an empty
  // errorCode is passed on as it came; a success takes this path too, because DecodeRefusal finds
  // no refusal in it.
  if (!decoded || decoded->ErrorCode.empty()) return err;
  const APIError& apiErr = *decoded;
  // DecodeRefusal only yields a record when err is an ErrorResponse, so this lookup finds one.
  const int status = err.As<rest::ErrorResponse>()->StatusCode;
  // For this code the message comes from the nested requirements record, not from errorMessage or
  // errorDetails.
  if (apiErr.ErrorCode == "VQNIM0400E") {
    return base::Make<authentication::ExternalAuthenticationError>(apiErr.Requirements.ErrorCode,
                                                                   apiErr.Requirements.ErrorMessage);
  }
  if (apiErr.ErrorCode == "VQNIM0407E") return authentication::NewInvalidTokenError(apiErr.errorMessage());
  if (apiErr.ErrorCode == "VQNIM0408E")
    return authentication::NewRefreshTokenExpiryError(apiErr.errorMessage());
  // Any other code becomes a ServerError; for example a 500 reply with errorCode "X" shows status
  // 500, code X and errorDetails, or errorMessage when the details are empty.
  return authentication::NewServerError(status, apiErr.ErrorCode, apiErr.errorMessage());
}

std::string basicAuth(const std::string& id, const std::string& secret) {
  // The id and secret are joined with a colon and then base64-encoded, as HTTP Basic
  // authentication expects.
  return "Basic " + base64::StdEncode(id + ":" + secret);
}

class client : public Client {
 public:
  client(Config config, rest::Client rc) : config_(std::move(config)), rest_(std::move(rc)) {}

  base::Result<Endpoint> GetEndpoint() override {
    // The discovery path always hangs off IAMEndpoint; TokenEndpoint plays no part here.
    rest::Request r = rest::GetRequest(config_.IAMEndpoint + "/identity/.well-known/openid-configuration");
    Endpoint e;
    if (base::Err err = doRequest(rest_, r, rest::Destination::Into(e))) return err;
    return e;
  }

  base::Result<Token> GetToken(const TokenRequest& request) override {
    url::Values v;
    request.SetValue(v);
    const auto& types = request.ResponseTypes();
    // A request that asks for UAA tokens also needs the UAA client credentials as form fields.
    if (std::find(types.begin(), types.end(), "uaa") != types.end()) {
      v["uaa_client_id"] = {config_.UAAClientID};
      v["uaa_client_secret"] = {config_.UAAClientSecret};
    }
    // SetValue has already written response_type from the empty list; it is overwritten here so
    // the service is asked for cloud_iam.
    if (types.empty()) v["response_type"] = {"cloud_iam"};
    std::string endpoint =
        config_.TokenEndpoint.empty() ? config_.IAMEndpoint + "/identity/token" : config_.TokenEndpoint;
    rest::Request r = formPost(endpoint, v);
    Token t;
    if (base::Err err = doRequest(rest_, r, rest::Destination::Into(t))) return err;
    return t;
  }

  base::Result<std::string> InitiateIMSPhoneFactor(const TokenRequest& request) override {
    url::Values v;
    request.SetValue(v);
    // This path always hangs off IAMEndpoint, even when TokenEndpoint is set.
    rest::Request r = formPost(config_.IAMEndpoint + "/identity/initiate_ims_2fa", v);
    std::string token;
    // Only authenticationToken is taken from the reply; the decoder leaves token empty if the
    // record lacks it.
    auto decode = [&token](const nlohmann::json& j) {
      // A null reply carries no token either: refused like any non-object.
      if (!j.is_object()) return jsonread::WrongType(j, "an authentication reply");
      return jsonread::ReadRecord(j, "an authentication reply",
                                  [&token](jsonread::Fields& f) { f.Text("authenticationToken", token); });
    };
    if (base::Err err = doRequest(rest_, r, rest::Destination::Decoder(decode))) return err;
    return token;
  }

 private:
  // Shared by GetToken and InitiateIMSPhoneFactor: each value under each name becomes its own form
  // field, under the same Basic client authentication.
  rest::Request formPost(const std::string& endpoint, const url::Values& values) const {
    rest::Request r = rest::PostRequest(endpoint);
    r.Set("Authorization", basicAuth(config_.ClientID, config_.ClientSecret));
    for (const auto& [name, list] : values) {
      for (const std::string& value : list) r.Field(name, value);
    }
    return r;
  }

  Config config_;
  rest::Client rest_;
};

}  // namespace

// The client credentials come from the build settings; TokenEndpoint stays empty, so GetToken
// falls back to IAMEndpoint plus /identity/token.
Config DefaultConfig(std::string iamEndpoint) {
  Config c;
  c.IAMEndpoint = std::move(iamEndpoint);
  c.ClientID = std::string(buildsettings::IAMClientID());
  c.ClientSecret = std::string(buildsettings::IAMClientSecret());
  c.UAAClientID = std::string(buildsettings::UAAClientID());
  c.UAAClientSecret = std::string(buildsettings::UAAClientSecret());
  return c;
}

base::Err FromJSON(const nlohmann::json& j, Token& t) {
  return jsonread::ReadRecord(j, "a token reply", [&t](jsonread::Fields& f) {
    f.Text("access_token", t.AccessToken);
    f.Text("refresh_token", t.RefreshToken);
    f.Text("token_type", t.TokenType);
    f.Text("scope", t.Scope);
    // expiration is read through types::ReadTime into a UnixTime, not as text.
    types::ReadTime(f, "expiration", t.Expiry);
    f.Text("uaa_token", t.UAAToken);
    f.Text("uaa_refresh_token", t.UAARefreshToken);
    f.Int64("ims_user_id", t.IMSUserID);
    f.Text("ims_token", t.IMSToken);
  });
}

base::Err FromJSON(const nlohmann::json& j, APIError& e) {
  return jsonread::ReadRecord(j, "an error reply", [&e](jsonread::Fields& f) {
    // An empty errorCode after decoding makes doRequest return the original error instead of a
    // typed one.
    f.Text("errorCode", e.ErrorCode);
    f.Text("errorMessage", e.ErrorMessage);
    f.Text("errorDetails", e.ErrorDetails);
    f.Record("requirements", [&e](jsonread::Fields& r) {
      r.Text("code", e.Requirements.ErrorCode);
      r.Text("error", e.Requirements.ErrorMessage);
    });
  });
}

base::Err FromJSON(const nlohmann::json& j, Endpoint& e) {
  return jsonread::ReadRecord(j, "an endpoint description", [&e](jsonread::Fields& f) {
    f.Text("authorization_endpoint", e.AuthURL);
    f.Text("token_endpoint", e.TokenURL);
    f.Text("passcode_endpoint", e.PasscodeURL);
  });
}

std::unique_ptr<Client> NewClient(Config config, rest::Client client) {
  return std::make_unique<class client>(std::move(config), std::move(client));
}

authentication::TokenRequest RefreshTokenRequest(std::string refreshToken,
                                                 const std::vector<authentication::TokenOption>& options) {
  // The options run in order after the refresh token is set, so an option can replace it or set
  // the response types.
  TokenRequest r("refresh_token");
  r.SetTokenParam("refresh_token", std::move(refreshToken));
  for (const auto& option : options) r.WithOption(option);
  return r;
}

}  // namespace iam
