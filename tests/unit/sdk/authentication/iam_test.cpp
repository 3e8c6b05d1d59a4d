// The IAM token client against a loopback token service (through the
// system's transport), and its error mapping by error code.
#include "sdk/authentication/iam/iam.h"

#include <mutex>

#include <gtest/gtest.h>

#include "sdk/authentication/errors.h"
#include "sdk/authentication/uaa/uaa.h"
#include "sdk/rest/system_transport.h"
#include "support/fake_transport.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;

// A token service that answers every request with the scripted reply and
// remembers what it was sent.
class TokenService : public ::testing::Test {
 protected:
  void SetUp() override {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mu);
      path = req.path;
      body = req.body;
      authorization = req.get_header_value("Authorization");
      contentType = req.get_header_value("Content-Type");
      accept = req.get_header_value("Accept");
      res.status = status;
      res.set_content(reply, replyType);
    };
    server.server().Post(".*", handle);
    server.server().Get(".*", handle);
    server.Start();
  }

  iam::Config config() const {
    iam::Config c = iam::DefaultConfig(server.URL());
    c.ClientID = "client";
    c.ClientSecret = "s3cret";
    c.UAAClientID = "uaa-id";
    c.UAAClientSecret = "uaa-secret";
    return c;
  }
  std::unique_ptr<iam::Client> client() const {
    return iam::NewClient(config(), rest::Client(rest::NewSystemTransport({})));
  }

  ScopedEnv noProxy{"http_proxy", nullptr};
  testsupport::LoopbackServer server;
  std::mutex mu;
  int status = 200;
  std::string reply =
      R"({"access_token":"at","refresh_token":"rt","token_type":"Bearer","expiration":1700000000,"ims_user_id":12})";
  std::string replyType = "application/json";
  std::string path, body, authorization, contentType, accept;
};

TEST_F(TokenService, RefreshPostsTheSortedFormWithBasicAuthorization) {
  base::Result<iam::Token> token = client()->GetToken(iam::RefreshTokenRequest("stored/refresh+token"));
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(path, "/identity/token");
  EXPECT_EQ(body, "grant_type=refresh_token&refresh_token=stored%2Frefresh%2Btoken&response_type=cloud_iam");
  EXPECT_EQ(authorization, "Basic Y2xpZW50OnMzY3JldA==");
  EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(accept, "application/json");
  EXPECT_EQ(token.value().AccessToken, "at");
  EXPECT_EQ(token.value().RefreshToken, "rt");
  EXPECT_EQ(token.value().TokenType, "Bearer");
  EXPECT_EQ(token.value().Expiry.Seconds(), 1700000000);
  EXPECT_EQ(token.value().IMSUserID, 12);
}

TEST_F(TokenService, ResponseTypesAndTheTokenEndpoint) {
  struct Case {
    std::vector<std::string> types;
    const char* tokenEndpoint;
    const char* path;
    const char* body;
  };
  const Case cases[] = {
      {{"uaa", "cloud_iam"},
       "",
       "/identity/token",
       "grant_type=refresh_token&refresh_token=r&response_type=uaa%2Ccloud_iam&uaa_client_id=uaa-id&uaa_"
       "client_"
       "secret=uaa-secret"},
      {{"cloud_iam"},
       "/custom/token",
       "/custom/token",
       "grant_type=refresh_token&refresh_token=r&response_type=cloud_iam"},
  };
  for (const auto& c : cases) {
    iam::Config cfg = config();
    if (*c.tokenEndpoint) cfg.TokenEndpoint = server.URL() + c.tokenEndpoint;
    auto cl = iam::NewClient(cfg, rest::Client(rest::NewSystemTransport({})));
    auto types = c.types;
    auto request = iam::RefreshTokenRequest(
        "r", {[types](authentication::TokenRequest& r) { r.SetResponseType(types); }});
    ASSERT_TRUE(cl->GetToken(request).ok());
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(body, c.body);
  }
}

TEST_F(TokenService, ErrorRepliesMapByCode) {
  struct Case {
    int status;
    std::string reply;
    const char* type;
    const char* message;
  };
  const Case cases[] = {
      {400, R"({"errorCode":"VQNIM0408E","errorMessage":"expired","errorDetails":""})", "", "expired"},
      {400, R"({"errorCode":"VQNIM0408E","errorMessage":"expired","errorDetails":"details win"})", "",
       "details win"},
      {400, R"({"errorCode":"VQNIM0407E","errorMessage":"bad token"})", "", "Invalid token: bad token"},
      {400, R"({"errorCode":"VQNIM0400E","requirements":{"code":"C9","error":"need MFA"}})", "",
       "External authentication failed. Error code: C9, message: need MFA"},
      {400, R"({"errorCode":"X123","errorMessage":"odd"})", "",
       "Remote server error. Status code: 400, error code: X123, message: odd"},
      {503, "<html>down</html>", "text/html",
       "Error response from server. Status code: 503; message: <html>down</html>"},
      {401, R"({"errorMessage":"no code"})", "",
       R"(Error response from server. Status code: 401; message: {"errorMessage":"no code"})"},
      {400, R"({"errorCode":7})", "",
       R"(Error response from server. Status code: 400; message: {"errorCode":7})"},
      {400, R"({"errorCode":"VQNIM0400E","requirements":"C9"})", "",
       R"(Error response from server. Status code: 400; message: {"errorCode":"VQNIM0400E","requirements":"C9"})"},
      // A token reply that does not decode is an error of the whole reply.
      {200, R"({"access_token":"a","expiration":1.5})", "",
       "cannot decode response: cannot read JSON number as time field \"expiration\" of a token reply"},
      {200, R"({"access_token":"a","expiration":"1700000000"})", "",
       "cannot decode response: cannot read JSON string as time field \"expiration\" of a token reply"},
      {200, R"({"access_token":"a","ims_user_id":12.0})", "",
       "cannot decode response: cannot read JSON number as integer field \"ims_user_id\" of a token reply"},
      {200, R"(["a"])", "", "cannot decode response: cannot read JSON array as a token reply"},
  };
  for (const auto& c : cases) {
    status = c.status;
    reply = c.reply;
    replyType = *c.type ? c.type : "application/json";
    base::Result<iam::Token> token = client()->GetToken(iam::RefreshTokenRequest("r"));
    ASSERT_FALSE(token.ok()) << c.reply;
    EXPECT_EQ(token.error().Message(), c.message) << c.reply;
  }
  status = 400;
  reply = R"({"errorCode":"VQNIM0408E","errorMessage":"expired"})";
  EXPECT_NE(
      client()->GetToken(iam::RefreshTokenRequest("r")).error().As<authentication::RefreshTokenExpiryError>(),
      nullptr);
}

TEST_F(TokenService, AReplyWithoutExpirationLeavesItUnset) {
  reply = R"({"access_token":"a","token_type":"Bearer"})";
  base::Result<iam::Token> token = client()->GetToken(iam::RefreshTokenRequest("r"));
  ASSERT_TRUE(token.ok());
  EXPECT_TRUE(token.value().Expiry.IsZero());
}

TEST(IAMClient, DiscoveryAndPhoneFactorThroughAScriptedTransport) {
  auto fake = std::make_shared<testsupport::FakeTransport>();
  fake->Reply("GET", "https://iam.test/identity/.well-known/openid-configuration", 200,
              R"({"authorization_endpoint":"a","token_endpoint":"t","passcode_endpoint":"p"})");
  fake->Reply("POST", "https://iam.test/identity/initiate_ims_2fa", 200, R"({"authenticationToken":"tok"})");
  iam::Config cfg = iam::DefaultConfig("https://iam.test");
  auto cl = iam::NewClient(cfg, rest::Client(fake));
  base::Result<iam::Endpoint> e = cl->GetEndpoint();
  ASSERT_TRUE(e.ok()) << e.error().Message();
  EXPECT_EQ(e.value().AuthURL, "a");
  EXPECT_EQ(e.value().TokenURL, "t");
  EXPECT_EQ(e.value().PasscodeURL, "p");
  EXPECT_EQ(fake->requests[0].header.count("Authorization"), 0u);
  authentication::TokenRequest req("urn:passcode");
  req.SetTokenParam("passcode", "1");
  base::Result<std::string> token = cl->InitiateIMSPhoneFactor(req);
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(token.value(), "tok");
  EXPECT_EQ(fake->requests[1].Body, "grant_type=urn%3Apasscode&passcode=1&response_type=");
  EXPECT_EQ(fake->requests[1].header.at("Authorization").front(), "Basic bmltYnJhOm5pbWJyYQ==");
}

TEST(TokenRequest, SetValueWritesTheLastValueOfEachParameter) {
  authentication::TokenRequest r = authentication::NewTokenRequest("password");
  r.SetTokenParam("username", "first");
  r.SetTokenParam("username", "second");
  r.SetResponseType({"a", "b"});
  url::Values v;
  r.SetValue(v);
  url::Values want = {{"grant_type", {"password"}}, {"response_type", {"a,b"}}, {"username", {"second"}}};
  EXPECT_EQ(v, want);
}

TEST(UAAClient, FormAndErrorMapping) {
  struct Case {
    int status;
    std::string reply;
    const char* message;
  };
  const Case cases[] = {
      {200, R"({"access_token":"a","expires_in":5})", ""},
      {200, R"({"access_token":"a","expires_in":5.5})",
       "cannot decode response: cannot read JSON number as time field \"expires_in\" of a token reply"},
      {401, R"({"error":"invalid-token","error_description":"gone"})", "Invalid token: gone"},
      {400, R"({"error":"invalid_grant","error_description":"nope"})", "Invalid grant type: nope"},
      {500, R"({"error":"boom","error_description":"d"})",
       "Remote server error. Status code: 500, error code: boom, message: d"},
  };
  for (const auto& c : cases) {
    auto fake = std::make_shared<testsupport::FakeTransport>();
    fake->Reply("POST", "https://uaa.test/oauth/token", c.status, c.reply);
    auto cl = uaa::NewClient({"https://uaa.test", "cf", ""}, rest::Client(fake));
    base::Result<uaa::Token> token = cl->GetToken(uaa::RefreshTokenRequest("r"));
    EXPECT_EQ(token.ok() ? "" : token.error().Message(), c.message);
    EXPECT_EQ(fake->requests[0].Body, "grant_type=refresh_token&refresh_token=r&response_type=uaa&scope=");
    if (token.ok()) {
      EXPECT_EQ(token.value().Expiry.Seconds(), 5);
    }
  }
}

}  // namespace
