// The configuration API client with a real host file and the real plug-in
// context: requests go through the strict stub transport, token refreshes
// through the context's token requester, and one read goes through the
// system's transport (libcurl) to a loopback server. The time-outs of real exchanges are the
// end-to-end fault table's.
#include "plugin/resources/endpoint.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/strings.h"
#include "plugin/resources/jwt.h"
#include "protect/retrier.h"
#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/trace/trace.h"
#include "support/fake_transport.h"
#include "support/fault_server.h"
#include "support/jwt.h"
#include "support/test_support.h"

namespace {

using testsupport::FakeTransport;
using testsupport::ScopedEnv;

// The clock the endpoint reads; tokens expire relative to it.
constexpr int64_t kNowSeconds = 1'700'000'000;

// Where the stub transport's requests are addressed; nothing is sent there.
const std::string kAPI = "http://127.0.0.1:9";

// The message a run reports when an expired token cannot be refreshed; tests compare it exactly.
const std::string kLoginAgain =
    "Login token is expired. Please update tokens using 'nimbracloud login' and try again";

// Builds a token whose claims carry the given exp second; tests put it before or after kNowSeconds
// to choose an expired or a valid token.
std::string jwtExpiringAt(int64_t exp) {
  return testsupport::TokenWithClaims(R"({"sub":"user","exp":)" + std::to_string(exp) + "}");
}

// The full URL of an operation's path below the API version.
std::string url(const std::string& path) {
  // For example, url("logging/createConfig") is kAPI followed by
  // /global/v2/scrutor/logging/createConfig, which is the default version path joined with the
  // service's prefix.
  return kAPI + "/global/v2/scrutor/" + path;
}

// A header of a sent request, or nothing when it was not sent at all.
std::optional<std::string> headerOf(const rest::HTTPRequest& r, const std::string& name) {
  // Header keys are stored in canonical form, so the name is canonicalized before the lookup.
  auto it = r.header.find(rest::CanonicalHeaderKey(name));
  if (it == r.header.end()) return std::nullopt;
  // A header that is present with no values reads as an empty string, which tests tell apart from
  // nullopt, meaning the header was never set.
  return it->second.empty() ? std::string() : it->second.front();
}

// Collects every trace entry.
struct CaptureTrace : trace::Printer {
  // Guards text, because the concurrent test's threads can trace at the same time through the
  // shared logger.
  std::mutex mu;
  std::string text;
  void Output(std::string_view entry) override {
    std::lock_guard lock(mu);
    text += entry;
    // Each entry is kept on its own line, so tests can search for whole lines that end in a
    // newline.
    if (entry.empty() || entry.back() != '\n') text += '\n';
  }
};

// Each test gets a temporary directory, a host file written by writeHost, captured trace output,
// recorded sleeps, a scripted API transport and a recording token requester.
class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sends all of the test's trace output to captured; TearDown puts the default logger back.
    trace::TraceLoggerSlot() = captured;
    // The default token is valid for an hour past kNowSeconds, so no refresh happens unless a test
    // sets an earlier expiry before calling writeHost.
    accessToken = "Bearer " + jwtExpiringAt(kNowSeconds + 3600);
  }
  void TearDown() override { trace::ResetTraceLoggerForTests(); }

  // Writes the host file; extra keys are merged in.
  void writeHost(const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::json host = {{"IAMToken", accessToken},
                           {"IAMRefreshToken", "refresh-secret-1"},
                           {"IAMEndpoint", "http://127.0.0.1:9"},
                           {"Account", {{"GUID", "acct-guid-7f3"}, {"Name", "ops"}, {"Owner", "o"}}},
                           {"Region", "nb-south"},
                           {"Locale", "de_DE"},
                           {"HostOnlyKey", {{"kept", true}}}};
    // update replaces top-level keys, so an extra value replaces a key such as Account as a whole
    // rather than merging into it.
    host.update(extra);
    testsupport::WriteFile(hostPath(), host.dump());
  }
  std::string hostPath() { return tmp.Join("config.json"); }

  // The endpoint of one run over the host file, sending through the stub API
  // and refreshing tokens through requestTokens.
  std::unique_ptr<resources::ScrutorEndpoint> endpoint(const std::string& host = "") {
    // Reads the api member at call time, so a test that replaces api before calling endpoint()
    // gets the new transport.
    return endpointOver(api, host);
  }
  // The same over another transport; the system's when it is null.
  std::unique_ptr<resources::ScrutorEndpoint> endpointOver(std::shared_ptr<rest::Transport> transport,
                                                           const std::string& host = "") {
    // Each call builds a new store and context, so every endpoint reads the host file as it is at
    // that moment. A store error fails the test instead of being ignored.
    store = coreconfig::NewCoreConfigFromPath(hostPath(), tmp.Join(".cf/config.json"),
                                              [](const base::Err& e) { ADD_FAILURE() << e.Message(); });
    context = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), store, requestTokens);
    // host is the flag value. An empty string leaves the base URL to the environment and the host
    // file.
    return resources::GetScrutorEndpoint(*context, host, deps(std::move(transport)));
  }

  // A fixed clock and recorded waits.
  resources::EndpointDeps deps(std::shared_ptr<rest::Transport> transport) {
    resources::EndpointDeps d;
    d.transport = std::move(transport);
    // The clock stays at kNowSeconds, so each token's exp claim alone decides whether it has
    // expired.
    d.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNowSeconds)); };
    // Records each wait instead of sleeping, so retries and the pause after a refresh take no time
    // and can be checked.
    d.sleep = [this](std::chrono::nanoseconds wait) { sleeps.push_back(wait); };
    return d;
  }

  // Every file of a test, the host file and the lock file included, lives under this directory.
  testsupport::TempDir tmp;
  std::shared_ptr<CaptureTrace> captured = std::make_shared<CaptureTrace>();
  std::string accessToken;
  std::shared_ptr<coreconfig::ReadWriter> store;
  std::shared_ptr<plugin::PluginContext> context;
  // The waits requested through deps, in order; tests that loop over cases clear it between cases.
  std::vector<std::chrono::nanoseconds> sleeps;
  // The configuration API: every test scripts the replies it expects.
  std::shared_ptr<FakeTransport> api = std::make_shared<FakeTransport>();
  // The IAM token service: every request recorded, one answer for all.
  std::vector<plugin::TokenRequest> tokenRequests;
  // Every token request fails with this error unless the test assigns an answer first.
  base::Result<plugin::IAMTokens> tokenAnswer = base::NewError("the token service must not be asked");
  // Records each request, then returns tokenAnswer as it is at call time, so a test may set the
  // answer after the fixture is built.
  plugin::TokenRequester requestTokens = [this](const plugin::TokenRequest& r) {
    tokenRequests.push_back(r);
    return tokenAnswer;
  };
  testsupport::ClientEnvironmentCleared cleared;
  // By default the configuration API points at kAPI through the environment; the base-URL test
  // overrides or unsets it.
  ScopedEnv apiEndpoint{"CKX_API_CS_ENDPOINT", kAPI.c_str()};
};

TEST_F(EndpointTest, BaseURLPrecedenceAndVersionJoin) {
  // With the variable unset, the host file's APIEndpoint decides: its host gains a containers.
  // prefix and the version path is appended.
  ScopedEnv noEndpoint("CKX_API_CS_ENDPOINT", nullptr);
  writeHost({{"APIEndpoint", "https://cloud.nimbra.example"}, {"SDKVersion", "1.0"}});
  EXPECT_EQ(endpoint()->getBaseURL(), "https://containers.cloud.nimbra.example/global/v2");
  // A flag URL outranks the host file, and its trailing slash does not double the slash at the
  // join.
  EXPECT_EQ(endpoint("https://flag.example/api/")->getBaseURL(), "https://flag.example/api/global/v2");
  {
    ScopedEnv env("CKX_API_CS_ENDPOINT", "https://env.example//x/./y/..");
    // The environment variable outranks the flag, and its path is cleaned: the doubled slash
    // collapses, the dot segment drops and the .. segment removes y.
    EXPECT_EQ(endpoint("https://flag.example")->getBaseURL(), "https://env.example/x/global/v2");
  }
  {
    ScopedEnv env("CKX_API_CS_ENDPOINT", "");
    // An empty environment value still wins over the flag, which leaves only the version path.
    EXPECT_EQ(endpoint("https://flag.example")->getBaseURL(), "global/v2");
  }
  {
    ScopedEnv version("CKX_API_VERSION", "");
    // An empty version variable appends nothing, so the flag URL is kept exactly as given,
    // trailing slash included.
    EXPECT_EQ(endpoint("https://flag.example/")->getBaseURL(), "https://flag.example/");
  }
  {
    ScopedEnv env("CKX_API_CS_ENDPOINT", "https://bad host:x");
    // An unparsable URL comes back unchanged, with no version joined.
    EXPECT_EQ(endpoint()->getBaseURL(), "https://bad host:x");
  }
}

TEST_F(EndpointTest, OperationsSendTheirMethodPathQueryAndBody) {
  struct Want {
    const char* method;
    const char* path;
    const char* body;  // empty: none
  };
  const Want want[] = {
      {"POST", "logging/createConfig",
       R"({"cluster":"c1","instance":"inst","ingestionKey":"key-secret-9","privateEndpoint":true})"},
      {"POST", "monitoring/createConfig", R"({"cluster":"c1","instance":"inst"})"},
      {"GET", "logging/getConfigs?cluster=my+cluster%2F1", ""},
      {"GET", "monitoring/getConfig?cluster=c&instance=a%26b+~", ""},
      {"POST", "logging/removeConfig", R"({"cluster":"c","instance":"i"})"},
      {"POST", "logging/modifyConfig",
       R"({"cluster":"c","instance":"i","ingestionKey":"k\u003c\u0026\u003e","newInstance":"j"})"},
      {"POST", "logging/modifyConfig", R"({"cluster":"c","instance":"i"})"},
      {"POST", "monitoring/modifyConfig", R"({"cluster":"c","instance":"i","privateEndpoint":true})"},
      {"POST", "monitoring/modifyConfig", R"({"cluster":"c","instance":"i"})"},
      {"POST", "logging/discoverAgent", R"({"cluster":"c","instance":" i "})"},
  };
  // Scripts one 200 reply for each expected request; the order of want matches the calls below.
  for (const Want& w : want) api->Reply(w.method, url(w.path), 200, "{}");
  writeHost();
  auto e = endpoint();
  EXPECT_FALSE(e->CreateConfig("logging", "c1", "key-secret-9", "inst", true));
  EXPECT_FALSE(e->CreateConfig("monitoring", "c1", "", "inst", false));
  // Query values are form-encoded: the space becomes + and the slash becomes %2F.
  EXPECT_FALSE(e->ListConfig("logging", "my cluster/1").second);
  // The & and the space are escaped; the ~ is kept as it is.
  EXPECT_FALSE(e->ShowConfig("monitoring", "c", "a&b ~").second);
  EXPECT_FALSE(e->DeleteConfig("logging", "c", "i").second);
  EXPECT_FALSE(e->ReplaceConfig("logging", "c", "i", "j", "k<&>"));
  // An empty new instance and an empty key are left out of the body entirely.
  EXPECT_FALSE(e->ReplaceConfig("logging", "c", "i", "", ""));
  EXPECT_FALSE(e->EnableConfig("monitoring", "c", "i", true));
  // A privateEndpoint of false is left out rather than sent as false.
  EXPECT_FALSE(e->EnableConfig("monitoring", "c", "i", false));
  // The instance is sent with its spaces; nothing trims it.
  EXPECT_FALSE(e->DiscoverAgent("logging", "c", " i "));

  const std::vector<rest::HTTPRequest>& got = api->requests;
  // One request per call: nothing was retried or sent twice.
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Method, want[i].method);
    EXPECT_EQ(got[i].URL, url(want[i].path));
    EXPECT_EQ(got[i].Body, want[i].body);
  }
  // Every request carries the same headers; the request ID differs. Each
  // attempt is bounded by the request time-out as a whole.
  std::set<std::string> ids;
  for (const rest::HTTPRequest& r : got) {
    EXPECT_EQ(headerOf(r, "Authorization"), accessToken);
    EXPECT_EQ(headerOf(r, "X-Auth-Refresh-Token"), "refresh-secret-1");
    EXPECT_EQ(headerOf(r, "X-Auth-Resource-Account"), "acct-guid-7f3");
    EXPECT_EQ(headerOf(r, "X-Region"), "nb-south");
    EXPECT_EQ(headerOf(r, "Accept-Language"), "de_DE");
    EXPECT_EQ(headerOf(r, "Accept"), "application/json");
    EXPECT_EQ(headerOf(r, "Content-Type"), "application/json");
    EXPECT_EQ(headerOf(r, "Pragma"), std::nullopt);
    std::string id = headerOf(r, "X-Request-Id").value_or("");
    // 36 characters with the digit 4 at index 14, the layout of a version 4 UUID.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4') << id;
    ids.insert(id);
  }
  // All IDs are distinct, so every request gets a new request ID.
  EXPECT_EQ(ids.size(), got.size());
  for (const rest::RoundTripOptions& o : api->optionsSeen) {
    // With no time-out variable set here, both the per-attempt time-out and the overall deadline
    // are 30 seconds, and redirects are not followed.
    EXPECT_EQ(o.Timeout, std::chrono::seconds(30));
    EXPECT_EQ(o.Deadline, std::chrono::seconds(30));
    EXPECT_FALSE(o.FollowRedirects);
  }

  // The trace names the operations; the key is masked and the new instance
  // is left out.
  EXPECT_TRUE(strs::Contains(captured->text,
                             "Entering CreateConfig()\nserviceType=logging, cluster=c1, "
                             "ingestionKey=[PRIVATE DATA HIDDEN]  instance=inst\n"));
  // For an empty key the trace prints nothing after ingestionKey=, not the mask. The entry keeps
  // the two spaces before instance.
  EXPECT_TRUE(
      strs::Contains(captured->text, "serviceType=monitoring, cluster=c1, ingestionKey=  instance=inst\n"));
  EXPECT_TRUE(
      strs::Contains(captured->text, "Entering ListConfig()\nserviceType=logging, cluster=my cluster/1\n"));
  EXPECT_TRUE(strs::Contains(captured->text,
                             "Entering EnableConfig()\nserviceType=monitoring, cluster=c, instance=i, "
                             "privateEndpoint=false\n"));
  // The ingestion key itself never reaches the trace.
  EXPECT_FALSE(strs::Contains(captured->text, "key-secret-9"));
}

// Credentials the host file lacks go out as empty headers (the transport
// sends them as "Name:"); a region and a locale it lacks are left out. The
// trace variable, even set to "false", asks the network for its debug
// headers.
TEST_F(EndpointTest, EmptyValuesAndTheTraceVariable) {
  // Any value of the trace variable counts, even false.
  ScopedEnv traceOn("VELMORA_TRACE", "false");
  // An empty host file gives no tokens, account, region or locale.
  testsupport::WriteFile(hostPath(), "{}");
  api->Reply("GET", url("logging/getConfigs?cluster=c"), 200, "[]");
  EXPECT_FALSE(endpoint()->ListConfig("logging", "c").second);
  ASSERT_EQ(api->requests.size(), 1u);
  const rest::HTTPRequest& r = api->requests[0];
  // An empty string rather than nullopt: the credential headers are present with no value.
  EXPECT_EQ(headerOf(r, "Authorization"), "");
  EXPECT_EQ(headerOf(r, "X-Auth-Refresh-Token"), "");
  EXPECT_EQ(headerOf(r, "X-Auth-Resource-Account"), "");
  // Region and locale headers are left out entirely when the host file lacks them.
  EXPECT_EQ(headerOf(r, "X-Region"), std::nullopt);
  EXPECT_EQ(headerOf(r, "Accept-Language"), std::nullopt);
  EXPECT_TRUE(
      strs::StartsWith(headerOf(r, "Pragma").value_or(""), "akamai-x-cache-on, akamai-x-cache-remote-on, "));
}

TEST_F(EndpointTest, ReplyDecodingAndErrorMapping) {
  const std::string apiError =
      R"({"incidentID":"inc-42","code":"E0012","description":"Cluster not found.","type":"General",)"
      R"("recoveryCLI":"Run 'nimbracloud ks clusters'."})";
  struct Case {
    const char* name;
    int status;
    const char* contentType;
    std::string body;
    size_t attempts;
    const char* error;  // empty: success
  };
  // attempts is both the number of replies scripted and the number of requests expected. A JSON
  // APIError is reported as such and is never retried, even on 503. Text bodies are reported by
  // status only; the 404 text is tried once and the 503 text three times. A JSON record without an
  // incident is tried once with no quoted message. A JSON value that is no error record, and other
  // content types, are retried and quote the body. A 200 whose body does not decode gives no error
  // and no configs.
  const Case cases[] = {
      {"404 APIError", 404, "application/json", apiError, 1,
       "Cluster not found. (E0012)\n\nRun 'nimbracloud ks clusters'.\nIncident ID: inc-42"},
      {"503 APIError not retried", 503, "application/json", apiError, 1,
       "Cluster not found. (E0012)\n\nRun 'nimbracloud ks clusters'.\nIncident ID: inc-42"},
      {"404 text not retried", 404, "text/plain", "not here", 1,
       "Error response from server. Status code: 404"},
      {"503 text three times", 503, "text/html", "<html>busy</html>", 3,
       "Error response from server. Status code: 503"},
      {"500 error record without incident", 500, "application/json", R"({"description":"x"})", 1,
       "Error response from server. Status code: 500"},
      {"503 JSON that is no error record", 503, "application/json", R"(["busy"])", 3,
       R"(Error response from server. Status code: 503; message: ["busy"])"},
      {"502 other type", 502, "application/octet-stream", "raw bytes", 3,
       "Error response from server. Status code: 502; message: raw bytes"},
      {"200 undecodable body", 200, "application/json", "[1,", 1, ""},
  };
  writeHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new transport for each case, so the request count starts at zero; endpoint() picks it up.
    api = std::make_shared<FakeTransport>();
    for (size_t i = 0; i < c.attempts; ++i)
      api->Reply("GET", url("logging/getConfigs?cluster=c"), c.status, c.body, c.contentType);
    sleeps.clear();
    auto [configs, err] = endpoint()->ListConfig("logging", "c");
    EXPECT_EQ(api->requests.size(), c.attempts);
    EXPECT_EQ(err ? err.Message() : "", c.error);
    EXPECT_TRUE(configs.empty());
    // One wait between each pair of consecutive attempts and none after the last.
    EXPECT_EQ(sleeps.size(), c.attempts - 1);
  }
}

// A service or proxy that quotes the request back: the credentials it
// quotes are masked in the error the user sees and in the trace.
TEST_F(EndpointTest, RepliesThatQuoteTheCredentialsAreMasked) {
  writeHost();
  const std::string key = "key-secret-9";
  // The access token is quoted both with and without its Bearer prefix, followed by the refresh
  // token, the account and the key.
  const std::string quoted =
      accessToken + " / " + accessToken.substr(7) + " / refresh-secret-1 / acct-guid-7f3 / " + key;
  // Each of the five quoted values is replaced by the mask.
  const std::string masked =
      "[PRIVATE DATA HIDDEN] / [PRIVATE DATA HIDDEN] / [PRIVATE DATA HIDDEN] / "
      "[PRIVATE DATA HIDDEN] / [PRIVATE DATA HIDDEN]";
  struct Case {
    int status;
    const char* contentType;
    std::string body;
    std::string want;
  };
  // The HTML body of the 401 is not quoted at all, so only the status appears in the message.
  const Case cases[] = {
      {404, "application/json",
       R"({"incidentID":"inc-1","code":"E1","description":")" + quoted + R"(","type":"General"})",
       masked + " (E1)\n\nIncident ID: inc-1"},
      {502, "application/octet-stream", quoted,
       "Error response from server. Status code: 502; message: " + masked},
      {401, "text/html", "<pre>" + quoted + "</pre>", "Error response from server. Status code: 401"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    api = std::make_shared<FakeTransport>();
    api->Reply("POST", url("logging/createConfig"), c.status, c.body, c.contentType);
    captured->text.clear();
    base::Err err = endpoint()->CreateConfig("logging", "c", key, "i", false);
    EXPECT_EQ(err ? err.Message() : "", c.want);
    // The trace must not hold any of them either, including the access token without its prefix.
    for (const std::string& secret :
         {accessToken.substr(7), std::string("refresh-secret-1"), std::string("acct-guid-7f3"), key}) {
      EXPECT_EQ(captured->text.find(secret), std::string::npos) << secret << " in\n" << captured->text;
    }
  }
}

TEST_F(EndpointTest, RetriesARead) {
  const std::string list = url("logging/getConfigs?cluster=c");
  // Two busy replies, then success: the read succeeds on its third attempt.
  api->Reply("GET", list, 503, "<p>busy</p>", "text/html")
      .Reply("GET", list, 503, "<p>busy</p>", "text/html")
      .Reply("GET", list, 200, R"([{"instanceName":"a"},{"instanceName":"b"}])");
  writeHost();
  auto [configs, err] = endpoint()->ListConfig("logging", "c");
  ASSERT_FALSE(err) << err.Message();
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[1].InstanceName, "b");
  ASSERT_EQ(api->requests.size(), 3u);
  std::set<std::string> ids;
  for (const rest::HTTPRequest& r : api->requests) ids.insert(headerOf(r, "X-Request-Id").value_or(""));
  // Each attempt gets a new request ID, and the trace logs the retry line for every ID, the first
  // attempt's included.
  EXPECT_EQ(ids.size(), 3u);
  for (const std::string& id : ids)
    EXPECT_TRUE(strs::Contains(captured->text, "Running retry request. X-Request-ID: " + id + "\n"));
  ASSERT_EQ(sleeps.size(), 2u);
  // The first wait lies between 200 and 250 ms, and the second is exactly twice the first.
  EXPECT_GE(sleeps[0], std::chrono::milliseconds(200));
  EXPECT_LT(sleeps[0], std::chrono::milliseconds(250));
  EXPECT_EQ(sleeps[1], 2 * sleeps[0]);
}

// No reply at all: a read is tried three times, a write once, each attempt
// bounded by the request time-out. The error names the cause (a server
// reached that then failed the exchange as "Unable to connect to <URL>"),
// and its incident ID is the last attempt's request ID.
TEST_F(EndpointTest, FailuresWithoutReply) {
  using Stage = rest::TransportError::Stage;
  // Sets the per-attempt time-out to one second; the options of every attempt are checked against
  // it below.
  ScopedEnv timeout("VELMORA_CS_TIMEOUT", "1");
  const std::string show = url("logging/getConfig?cluster=c&instance=i");
  struct Case {
    const char* name;
    const char* method;
    std::string url;
    base::Err failure;  // none: a 200 reply whose body broke off
    size_t attempts;
    std::string cause;
  };
  // A connect failure reports its own text. An exchange failure, where a server was reached,
  // reports Unable to connect with the URL. A 200 whose body broke off reports the body's error.
  // In every case GET is tried three times and POST once.
  const Case cases[] = {
      {"refused read", "GET", show, base::Make<rest::TransportError>(Stage::Connect, "connection refused"), 3,
       "connection refused"},
      {"silent read", "GET", show, base::Make<rest::TransportError>(Stage::Exchange, "no reply in time"), 3,
       "Unable to connect to " + show},
      {"read whose body broke off", "GET", show, base::Err(), 3, "response body larger than 16 MiB"},
      {"refused write", "POST", url("logging/createConfig"),
       base::Make<rest::TransportError>(Stage::Connect, "connection refused"), 1, "connection refused"},
      {"silent write", "POST", url("logging/createConfig"),
       base::Make<rest::TransportError>(Stage::Exchange, "no reply in time"), 1,
       "Unable to connect to " + url("logging/createConfig")},
  };
  writeHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api = std::make_shared<FakeTransport>();
    for (size_t i = 0; i < c.attempts; ++i) {
      if (c.failure) {
        api->Fail(c.method, c.url, c.failure);
      } else {
        // A 200 reply that carries a partial body together with the too-large body error.
        rest::Response cut;
        cut.StatusCode = 200;
        cut.Body = "[";
        cut.BodyError = base::NewError(rest::BodyTooLargeText());
        api->Reply(c.method, c.url, cut);
      }
    }
    sleeps.clear();
    captured->text.clear();
    auto e = endpoint();
    // GET cases go through ShowConfig and POST cases through CreateConfig.
    base::Err err = std::string(c.method) == "GET" ? e->ShowConfig("logging", "c", "i").second
                                                   : e->CreateConfig("logging", "c", "", "i", false);
    ASSERT_EQ(api->requests.size(), c.attempts);
    // The incident ID in the message must be the request ID of the last attempt.
    std::string id = headerOf(api->requests.back(), "X-Request-Id").value_or("");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(err ? err.Message() : "", "Request failed to complete:\n" + c.cause + "\n\nIncident ID: " + id);
    // Even a single attempt traces the retry line with its ID.
    EXPECT_TRUE(strs::Contains(captured->text, "Running retry request. X-Request-ID: " + id + "\n"));
    EXPECT_EQ(sleeps.size(), c.attempts - 1);
    for (const rest::RoundTripOptions& o : api->optionsSeen) {
      EXPECT_EQ(o.Timeout, std::chrono::seconds(1));
      EXPECT_EQ(o.Deadline, std::chrono::seconds(1));
    }
  }
}

TEST_F(EndpointTest, AnExpiredTokenIsRefreshedOnceBeforeTheRequest) {
  const std::string fresh = "Bearer " + jwtExpiringAt(kNowSeconds + 3600);
  // The service answers without the Bearer prefix; both the saved token and the sent header carry
  // it.
  tokenAnswer = plugin::IAMTokens{fresh.substr(7), "refresh-secret-2", "Bearer"};
  api->Reply("POST", url("logging/removeConfig"), 200, "{}");
  ScopedEnv traceOn("VELMORA_TRACE", "true");
  ScopedEnv timeout("VELMORA_CS_TIMEOUT", "7");
  // Expired one second before the clock, so the token must be refreshed before the request is
  // sent.
  accessToken = "Bearer " + jwtExpiringAt(kNowSeconds - 1);
  // With a path on the IAM endpoint, the token endpoint is that URL followed by /identity/token.
  writeHost({{"IAMEndpoint", "http://127.0.0.1:9/iam"}});
  EXPECT_FALSE(endpoint()->DeleteConfig("logging", "c", "i").second);

  ASSERT_EQ(tokenRequests.size(), 1u);
  EXPECT_EQ(tokenRequests[0].TokenEndpoint, "http://127.0.0.1:9/iam/identity/token");
  EXPECT_EQ(tokenRequests[0].RefreshToken, "refresh-secret-1");
  // The token request takes its time-out from the same variable as the API requests.
  EXPECT_EQ(tokenRequests[0].Timeout, std::chrono::seconds(7));
  auto saved = nlohmann::json::parse(testsupport::ReadFile(hostPath()));
  // The host file is rewritten with the new pair, while keys the endpoint does not know, and the
  // account, are kept.
  EXPECT_EQ(saved["IAMToken"], fresh);
  EXPECT_EQ(saved["IAMRefreshToken"], "refresh-secret-2");
  EXPECT_EQ(saved["HostOnlyKey"], nlohmann::json({{"kept", true}}));
  EXPECT_EQ(saved["Account"]["GUID"], "acct-guid-7f3");
  ASSERT_EQ(api->requests.size(), 1u);
  EXPECT_EQ(headerOf(api->requests[0], "Authorization"), fresh);
  // The sent header still carries the first refresh token, although the second one was saved.
  EXPECT_EQ(headerOf(api->requests[0], "X-Auth-Refresh-Token"), "refresh-secret-1");
  ASSERT_EQ(sleeps.size(), 1u);
  // One fixed one-second pause comes after the refresh and before the request.
  EXPECT_EQ(sleeps[0], std::chrono::seconds(1));

  // The trace shows the steps and the masked exchange, never a secret.
  const std::string& t = captured->text;
  // These four trace lines appear together and in this order.
  EXPECT_TRUE(strs::Contains(t,
                             "Validating IAM token locally\nThe IAM token is expired, attempting to refresh\n"
                             "Updated IAM token successfully.\n"
                             "Sleeping for a moment to allow token issue time to become valid\n"));
  EXPECT_TRUE(strs::Contains(t, "REQUEST:"));
  EXPECT_TRUE(strs::Contains(t, "RESPONSE:"));
  // The traced request line holds only the path, not the host.
  EXPECT_TRUE(strs::Contains(t, "POST /global/v2/scrutor/logging/removeConfig HTTP/1.1\r\n"));
  for (const std::string& secret : {accessToken.substr(7), fresh.substr(7), std::string("refresh-secret-1"),
                                    std::string("refresh-secret-2"), std::string("acct-guid-7f3")}) {
    EXPECT_FALSE(strs::Contains(t, secret)) << secret;
  }
}

// The stub transport has no reply scripted: a request would fail the test.
TEST_F(EndpointTest, ARefusedRefreshSendsNothing) {
  tokenAnswer = base::NewError("Provided refresh token is invalid");
  accessToken = "Bearer " + jwtExpiringAt(kNowSeconds - 10);
  writeHost();
  // Read before the run, to check that the host file is left unchanged byte for byte.
  std::string before = testsupport::ReadFile(hostPath());
  base::Err err = endpoint()->ListConfig("logging", "c").second;
  // A refused refresh reports the login message, not the service's error text.
  EXPECT_EQ(err ? err.Message() : "", kLoginAgain);
  EXPECT_EQ(tokenRequests.size(), 1u);
  EXPECT_EQ(testsupport::ReadFile(hostPath()), before);

  // Without an IAM endpoint nothing is sent at all.
  writeHost({{"IAMEndpoint", ""}});
  err = endpoint()->ListConfig("logging", "c").second;
  EXPECT_EQ(err ? err.Message() : "", kLoginAgain);
  EXPECT_EQ(tokenRequests.size(), 1u);
  // Neither run sent an API request; none was scripted.
  EXPECT_TRUE(api->requests.empty());
}

TEST_F(EndpointTest, ATokenAnotherRunRenewedIsUsedWithoutSpendingTheRefreshToken) {
  api->Reply("GET", url("logging/getConfigs?cluster=c"), 200, "[]");
  accessToken = "Bearer " + jwtExpiringAt(kNowSeconds - 10);
  writeHost();
  auto e = endpoint();
  (void)context->IAMToken();  // this run has read the expired token
  // Meanwhile another run stores fresh tokens.
  std::string renewed = "Bearer " + jwtExpiringAt(kNowSeconds + 600);
  // Rewrites the file behind the endpoint's back, as a second process would.
  nlohmann::json host = nlohmann::json::parse(testsupport::ReadFile(hostPath()));
  host["IAMToken"] = renewed;
  host["IAMRefreshToken"] = "refresh-secret-2";
  testsupport::WriteFile(hostPath(), host.dump());

  EXPECT_FALSE(e->ListConfig("logging", "c").second);
  // The endpoint reads the host file again before refreshing, finds a token that is still valid
  // and asks the service nothing.
  EXPECT_TRUE(tokenRequests.empty());
  ASSERT_EQ(api->requests.size(), 1u);
  EXPECT_EQ(headerOf(api->requests[0], "Authorization"), renewed);
  EXPECT_EQ(headerOf(api->requests[0], "X-Auth-Refresh-Token"), "refresh-secret-2");
  // No pause either, since no refresh took place.
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(EndpointTest, ConcurrentRunsRenewAnExpiredTokenOnce) {
  // The token service takes each refresh token once, as the real one does.
  std::mutex mu;
  int issued = 0;
  std::set<std::string> spent;
  plugin::TokenRequester service = [&](const plugin::TokenRequest& r) -> base::Result<plugin::IAMTokens> {
    std::lock_guard lock(mu);
    // A refresh token presented a second time is refused, so if two runs refreshed with the same
    // token, one of them would fail.
    if (!spent.insert(r.RefreshToken).second) return base::NewError("Provided refresh token is invalid");
    ++issued;
    return plugin::IAMTokens{jwtExpiringAt(kNowSeconds + 3600), "refresh-" + std::to_string(issued),
                             "Bearer"};
  };
  // Expired five seconds before the clock, so every run needs a valid token before its request.
  accessToken = "Bearer " + jwtExpiringAt(kNowSeconds - 5);
  writeHost();

  // Each run has its own store and its own API, as separate processes do;
  // they share the writers' lock file.
  constexpr int kRuns = 4;
  std::vector<std::string> errors(kRuns);
  std::vector<std::shared_ptr<FakeTransport>> apis;
  // Each run gets its own transport with one success reply scripted.
  for (int i = 0; i < kRuns; ++i) {
    apis.push_back(std::make_shared<FakeTransport>());
    apis.back()->Reply("GET", url("logging/getConfigs?cluster=c"), 200, "[]");
  }
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.emplace_back([&, i] {
      // The last argument is the lock file that all four stores share when writing the host file.
      auto runStore = coreconfig::NewCoreConfigFromPath(
          hostPath(), tmp.Join(".cf/config.json"), [](const base::Err& e) { ADD_FAILURE() << e.Message(); },
          tmp.Join("host-config.lock"));
      auto runContext = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), runStore, service);
      resources::EndpointDeps d;
      d.transport = apis[i];
      d.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNowSeconds)); };
      d.sleep = [](std::chrono::nanoseconds) {};  // shared by the threads: not recorded
      base::Err err = resources::GetScrutorEndpoint(*runContext, "", d)->ListConfig("logging", "c").second;
      errors[i] = err ? err.Message() : "";
    });
  }
  for (std::thread& t : runs) t.join();
  for (const std::string& e : errors) EXPECT_EQ(e, "");
  // Exactly one refresh: the other runs found the renewed token in the file.
  EXPECT_EQ(issued, 1);
  auto saved = nlohmann::json::parse(testsupport::ReadFile(hostPath()));
  // The saved refresh token is the first one issued.
  EXPECT_EQ(saved["IAMRefreshToken"], "refresh-1");
  for (const auto& run : apis) {
    ASSERT_EQ(run->requests.size(), 1u);
    // Every run sent the one access token that was saved.
    EXPECT_EQ(headerOf(run->requests[0], "Authorization"), saved["IAMToken"].get<std::string>());
  }
}

// The one exchange through the system's transport: what the stubs stand for
// reaches a real server on the wire, and its reply is read back.
TEST_F(EndpointTest, AReadThroughTheSystemTransportToALoopbackServer) {
  // The loopback server replies 200 with this JSON list.
  testsupport::FaultServer server(testsupport::Fault::Status(
      200, "application/json", R"([{"instanceName":"a"},{"instanceName":"b","discoveredAgent":true}])"));
  // Points the API at the loopback server through the environment, which outranks the host file as
  // the base-URL test shows.
  ScopedEnv env("CKX_API_CS_ENDPOINT", server.URL().c_str());
  writeHost();
  // A null transport makes the endpoint use the system's transport.
  auto [configs, err] = endpointOver(nullptr)->ListConfig("logging", "my cluster/1");
  ASSERT_FALSE(err) << err.Message();
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[0].InstanceName, "a");
  EXPECT_TRUE(configs[1].DiscoveredAgent);
  // Heads are the raw request heads the server received; exactly one means no retry.
  std::vector<std::string> heads = server.Heads();
  ASSERT_EQ(heads.size(), 1u);
  std::vector<std::string> lines = strs::Split(heads[0], "\r\n");
  ASSERT_FALSE(lines.empty());
  // On the wire the query is form-encoded just as with the scripted transport.
  EXPECT_EQ(lines[0], "GET /global/v2/scrutor/logging/getConfigs?cluster=my+cluster%2F1 HTTP/1.1");
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("Authorization: " + accessToken)) << heads[0];
  EXPECT_TRUE(has("X-Auth-Refresh-Token: refresh-secret-1"));
  EXPECT_TRUE(has("X-Auth-Resource-Account: acct-guid-7f3"));
  EXPECT_TRUE(has("X-Region: nb-south"));
  EXPECT_TRUE(strs::Contains(heads[0], "\r\nX-Request-Id: "));
  EXPECT_FALSE(strs::Contains(heads[0], "Pragma"));
}

TEST(JWT, ParsingAndValidity) {
  const int64_t now = 1'700'000'000;
  struct Case {
    std::string token;
    bool parses;
    bool valid;
  };
  const std::string header = base64::URLEncode(R"({"alg":"none"})");
  // Only Bearer and bearer are accepted as prefixes, not BEARER. exp equal to now is valid, now
  // minus one is not, a future iat is not, and nbf equal to exp equal to now is. Claims that are
  // not JSON, and a header with a trailing =, still parse. A token with two segments, a JSON
  // header that is not an object, or an undecodable header does not parse.
  const Case cases[] = {
      {"Bearer " + jwtExpiringAt(now), true, true},
      {"bearer " + jwtExpiringAt(now - 1), true, false},
      {testsupport::TokenWithClaims(R"({"iat":1700000001})"), true, false},
      {testsupport::TokenWithClaims(R"({"nbf":1700000000,"exp":1700000000})"), true, true},
      {testsupport::TokenWithClaims(R"({"exp":1.7e9})"), true, true},  // not an integer: 0
      {header + "." + base64::URLEncode("not json") + ".sig", true, true},
      {header + "=..", true, true},
      {"Bearer " + header + "." + base64::URLEncode("{}"), false, false},
      {"BEARER " + jwtExpiringAt(now), false, false},
      {base64::URLEncode("[1]") + ".e30.sig", false, false},
      {"%%%.e30.sig", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    base::Result<resources::Claims> claims = resources::parseJWTToken(c.token);
    ASSERT_EQ(claims.ok(), c.parses);
    if (c.parses) {
      EXPECT_EQ(resources::ClaimsValidAt(claims.value(), now), c.valid);
    }
  }
  // Two segments and an undecodable header give different messages.
  EXPECT_EQ(resources::parseJWTToken("a.b").error().Message(), "cannot parse token");
  EXPECT_EQ(resources::parseJWTToken("%%.e30.x").error().Message(), "token malformed");
}

TEST(Retrier, BackoffAndAttempts) {
  std::vector<std::chrono::nanoseconds> slept;
  // Five attempts; for attempts 0 to 4, getSleepTime gives 100, 100, 200, 300 and 500 ms.
  auto r = protect::NewRetrier(protect::RetrierConfig{5u, 100, 100, 1.5},
                               [&](std::chrono::nanoseconds d) { slept.push_back(d); });
  const int64_t want[] = {1, 1, 2, 3, 5};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(r->getSleepTime(i), std::chrono::milliseconds(100 * want[i]));
  int calls = 0;
  // Every error is retryable here, so all five attempts run and the last error is returned.
  base::Err err = r->Do([&] { return base::NewError("attempt " + std::to_string(++calls)); },
                        [](const base::Err&) { return true; });
  EXPECT_EQ(err.Message(), "attempt 5");
  EXPECT_EQ(slept.size(), 4u);  // no wait after the last attempt
  calls = 0;
  // A success on the second attempt ends the loop.
  err = r->Do([&] { return ++calls == 2 ? base::Err() : base::NewError("x"); },
              [](const base::Err&) { return true; });
  EXPECT_FALSE(err);
  EXPECT_EQ(calls, 2);
  calls = 0;
  err =
      r->Do([&] { return base::NewError(std::to_string(++calls)); }, [](const base::Err&) { return false; });
  EXPECT_EQ(err.Message(), "1");
}

TEST(RequestID, VersionFourUUIDs) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = resources::generateRequestID();
    ASSERT_EQ(id.size(), 36u);
    // Hyphens sit at the UUID positions; index 19 must be one of 8, 9, a or b.
    for (size_t p : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[p], '-');
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    seen.insert(id);
  }
  // 200 IDs with no repeat.
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
