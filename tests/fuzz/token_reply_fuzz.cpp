// Replies of the IAM and UAA token services, answered by a transport that
// returns the fuzz input as the body under a chosen status. The clients
// decode tokens and refusals; the refresh token and the client secret they
// sent never show up in an error's text unless the reply itself held them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "sdk/authentication/errors.h"
#include "sdk/authentication/iam/iam.h"
#include "sdk/authentication/uaa/uaa.h"
#include "sdk/rest/client.h"
#include "sdk/rest/transport.h"

namespace {

using nlohmann::json;

const char kRefreshToken[] = "Rt9fQ2mZx7LkW4pV1sY8cB3nJ6hG0dTa";
const char kClientSecret[] = "Cs5eU1wQ9rT3yP7aL2kM6nB0vX4zH8jF";

// Answers every request with one reply.
class OneReply : public rest::Transport {
 public:
  explicit OneReply(rest::Response r) : reply_(std::move(r)) {}
  base::Result<rest::Response> RoundTrip(const rest::HTTPRequest& request,
                                         const rest::RoundTripOptions&) override {
    // The request carries the refresh token in its form body; the reply
    // is the fuzzer's.
    FUZZ_CHECK(request.Method == "POST");
    FUZZ_CHECK(request.Body.find(kRefreshToken) != std::string::npos);
    return reply_;
  }

 private:
  rest::Response reply_;
};

size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

void CheckSecrets(const base::Err& err, const std::string& body) {
  std::string m = err.Message();
  for (const char* secret : {kRefreshToken, kClientSecret}) {
    FUZZ_CHECK_MSG(Count(m, secret) <= Count(body, secret), m);
  }
}

bool IsTokenError(const base::Err& err) {
  return err.As<rest::ErrorResponse>() || err.As<authentication::InvalidTokenError>() ||
         err.As<authentication::RefreshTokenExpiryError>() || err.As<authentication::ServerError>() ||
         err.As<authentication::InvalidGrantTypeError>() ||
         err.As<authentication::ExternalAuthenticationError>();
}

// The reply's access token when the body's first value is an object with one.
std::optional<std::string> AccessToken(const std::string& body) {
  base::Result<json> j = rest::ParseFirstJSONValue(body);
  if (!j.ok() || !j.value().is_object()) return std::nullopt;
  auto it = j.value().find("access_token");
  if (it == j.value().end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

template <class Token>
void CheckResult(const base::Result<Token>& got, int status, const std::string& body) {
  const bool success = status >= 200 && status <= 299;
  if (!got.ok()) {
    CheckSecrets(got.error(), body);
    if (!success) FUZZ_CHECK_MSG(IsTokenError(got.error()), got.error().Message());
    return;
  }
  FUZZ_CHECK(success);
  if (std::optional<std::string> token = AccessToken(body)) FUZZ_CHECK(got.value().AccessToken == *token);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kStatuses[] = {200, 201, 204, 299, 300, 302, 400, 401,
                                  403, 404, 409, 429, 500, 502, 503, 199};
  fuzzsupport::Reader in(data, size);
  const uint8_t choice = in.Byte();
  rest::Response reply;
  reply.StatusCode = kStatuses[choice & 15];
  reply.Status = std::to_string(reply.StatusCode);
  reply.Proto = "HTTP/1.1";
  reply.header["Content-Type"] = {"application/json"};
  reply.Body = in.Rest();
  const std::string body = reply.Body;
  auto transport = std::make_shared<OneReply>(std::move(reply));

  if (choice & 16) {
    uaa::Config config{"https://uaa.invalid", "cf", kClientSecret};
    auto client = uaa::NewClient(config, rest::Client(transport));
    CheckResult(client->GetToken(uaa::RefreshTokenRequest(kRefreshToken)), kStatuses[choice & 15], body);
  } else {
    iam::Config config = iam::DefaultConfig("https://iam.invalid");
    config.ClientSecret = kClientSecret;
    auto client = iam::NewClient(config, rest::Client(transport));
    CheckResult(client->GetToken(iam::RefreshTokenRequest(kRefreshToken)), kStatuses[choice & 15], body);
  }
  return 0;
}
