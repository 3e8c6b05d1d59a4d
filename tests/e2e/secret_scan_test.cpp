// Every command with the trace on the error stream, against a service and a
// token service that echo the user's credentials back; every run is scanned
// for the canary secrets (see support/secret_scan.h). The other suites run
// with the trace in a file; this one shows the error-stream printer masks
// the same way.
#include "base/base64.h"
#include "e2e/config_run.h"

namespace {

using e2e::Args;
using e2e::ConfigCommands;
using e2e::Half;
using e2e::join;
using e2e::kHalves;
namespace canary = testsupport::canary;

// One command line for each of the ten commands of a half.
std::vector<Args> everyCommand(const Half& half) {
  const Args ci = {"--cluster", "c", "--instance", "i"};
  return {
      {half.word, "config", "list", "--cluster", "c"},
      join({half.word, "config", "show"}, ci),
      join({half.word, "config", "create", half.keyFlag, canary::kIngestionKey}, ci),
      join({half.word, "config", "replace", "-f", half.keyFlag, canary::kOtherIngestionKey}, ci),
      join({half.word, "config", "delete", "-f"}, ci),
      join({half.word, "config", "enable", "private-endpoint", "-f"}, ci),
      join({half.word, "config", "enable", "public-endpoint", "-f"}, ci),
      {half.word, "agent", "discover", "--cluster", "c"},
  };
}

TEST(SecretScan, FindsEveryCanaryInEveryForm) {
  const std::string& secret = canary::kClientSecret;
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "Authorization: Basic " + secret},
      {"percent-encoded", "refresh_token=cnry-refresh-R3fk9%2FTz%2Bw&x"},
      {"percent-encoded in lower case", "?key=cnry-ingest-K5m2%2fQ%2bxV"},
      // base64 of "sv-e2e-client:" + secret, the Basic-auth value.
      {"base64", "Basic c3YtZTJlLWNsaWVudDpjbnJ5LWNsaWVudC1TN2UvYytyVDQ="},
      // The renewed access token after one byte, as in a JWT segment (the
      // canaries encode to the same text in both alphabets).
      {"base64", "eGNucnktcmVuZXdlZC1hY2Nlc3MtTjJ3OC8rTHE"},
  };
  for (const auto& [form, text] : cases) {
    std::vector<std::string> found = canary::Find(text, "the text");
    ASSERT_EQ(found.size(), 1u) << form << ": " << text;
    EXPECT_NE(found[0].find("(" + form + ") in the text"), std::string::npos) << found[0];
  }
  EXPECT_EQ(canary::Find("Authorization: [PRIVATE DATA HIDDEN]", "the text"), std::vector<std::string>{});
}

// The service answers every request with a page that echoes the request's
// credentials: as text, as a JSON body the error record cannot hold, and as
// a refusal whose description quotes them.
TEST_F(ConfigCommands, NoCommandShowsTheCredentialsAServiceEchoes) {
  const e2e::Reply replies[] = {
      {401, "<html><body><h1>Unauthorized</h1><pre>%REQUEST%</pre></body></html>", "text/html", true},
      {403, R"({"message":"You sent: %REQUEST%"})", "application/json", true},
      {404,
       R"({"incidentID":"inc-1","code":"E0401","description":"No access for %REQUEST%","type":"General"})",
       "application/json", true},
      {500, "You sent: %REQUEST%", "application/octet-stream", true},
  };
  for (const e2e::Reply& reply : replies) {
    for (const Half& half : kHalves) {
      for (const Args& args : everyCommand(half)) {
        SCOPED_TRACE(testing::PrintToString(args) + " answered " + std::to_string(reply.status));
        e2e::FakeConfigAPI fresh;
        fresh.AnswerOtherwise(reply);
        auto r = RunWith(args, {{"CKX_API_CS_ENDPOINT", fresh.URL()}, {"NIMBRACLOUD_TRACE", "true"}});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("FAILED\n"), std::string::npos) << r.err;
      }
    }
  }
}

// An expired token is refreshed with the canary client credentials; the
// renewed tokens go into the host file and the request, never the output.
TEST_F(ConfigCommands, ARefreshShowsNeitherTheClientSecretNorTheTokensItGets) {
  WriteHostFile(canary::kExpiredAccessToken);
  for (const char* trace : {"true", ""}) {
    SCOPED_TRACE(trace);
    std::map<std::string, std::optional<std::string>> env = {{"CKX_API_CS_ENDPOINT", api.URL()},
                                                             {"IAM_ENDPOINT", api.URL()}};
    if (*trace) env["NIMBRACLOUD_TRACE"] = trace;
    auto r = RunWith({"logging", "config", "list", "--cluster", "c"}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    WriteHostFile(canary::kExpiredAccessToken);
  }
  std::vector<e2e::SeenRequest> seen = api.Seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].target, "/identity/token");
  EXPECT_EQ(seen[0].Header("Authorization"),
            "Basic " + base64::StdEncode(canary::kClientID + ":" + canary::kClientSecret));
  EXPECT_EQ(seen[1].Header("Authorization"), "Bearer " + canary::kRenewedAccessToken);
  // The request still carries the refresh token the run started with.
  EXPECT_EQ(seen[1].Header("X-Auth-Refresh-Token"), canary::kRefreshToken);
}

// The token service refuses the refresh with a reply that quotes the
// request: the refresh token in the form and the client secret in the
// Basic-auth header.
TEST_F(ConfigCommands, ARefusedRefreshShowsNothingTheTokenServiceQuotes) {
  WriteHostFile(canary::kExpiredAccessToken);
  const e2e::Reply replies[] = {
      {400, R"({"errorCode":"VQNIM0407E","errorMessage":"%REQUEST%"})", "application/json", true},
      {400, R"({"errorCode":"VQNIM0400E","requirements":{"code":"x","error":"%REQUEST%"}})",
       "application/json", true},
      {500, R"({"errorCode":"VQNIM0999E","errorMessage":"%REQUEST%"})", "application/json", true},
      {502, "<html><pre>%REQUEST%</pre></html>", "text/html", true},
  };
  for (const e2e::Reply& reply : replies) {
    SCOPED_TRACE(reply.body);
    e2e::FakeConfigAPI fresh;
    fresh.Answer("/identity/token", reply);
    auto r = RunWith(
        {"monitoring", "config", "list", "--cluster", "c"},
        {{"CKX_API_CS_ENDPOINT", fresh.URL()}, {"IAM_ENDPOINT", fresh.URL()}, {"NIMBRACLOUD_TRACE", "true"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Listing configurations...\n\n");
    EXPECT_NE(r.err.find("FAILED\nLogin token is expired. Please update tokens using 'nimbracloud login' and "
                         "try again\n"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
