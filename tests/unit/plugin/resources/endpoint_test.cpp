// The configuration API client against loopback fakes of the API and of the
// IAM token service, with a real host file, the real plug-in context and the
// libcurl transport.
#include "plugin/resources/endpoint.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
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
#include "support/loopback.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;

std::string jwt(const std::string& claims) {
  return base64::URLEncode(R"({"alg":"RS256","typ":"JWT"})") + "." + base64::URLEncode(claims) +
         ".c2lnbmF0dXJl";
}

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string jwtExpiringAt(int64_t exp) {
  return jwt(R"({"sub":"user","exp":)" + std::to_string(exp) + "}");
}

// Collects every trace entry.
struct CaptureTrace : trace::Printer {
  std::mutex mu;
  std::string text;
  void Output(std::string_view entry) override {
    std::lock_guard lock(mu);
    text += entry;
    if (entry.empty() || entry.back() != '\n') text += '\n';
  }
};

struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body = "{}";
};

struct Received {
  std::string method, target, body;
  httplib::Headers headers;
  std::string header(const char* name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string("<absent>") : it->second;
  }
};

// The configuration API: answers each request with the next scripted reply
// (the last one repeats) and records what it received.
struct FakeAPI {
  explicit FakeAPI(std::vector<Reply> script = {Reply{}}) : replies(script.begin(), script.end()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      received.push_back({req.method, req.target, req.body, req.headers});
      Reply r = replies.front();
      if (replies.size() > 1) replies.pop_front();
      res.status = r.status;
      res.set_content(r.body, r.contentType.c_str());
    };
    server.server().Get(".*", handler);
    server.server().Post(".*", handler);
    server.Start();
  }
  std::vector<Received> requests() {
    std::lock_guard lock(mu);
    return received;
  }
  testsupport::LoopbackServer server;
  std::mutex mu;
  std::deque<Reply> replies;
  std::vector<Received> received;
};

// The IAM token service: a fixed reply, every request body recorded.
struct FakeIAM {
  explicit FakeIAM(Reply reply) {
    server.server().Post("/identity/token",
                         [this, reply](const httplib::Request& req, httplib::Response& res) {
                           std::lock_guard lock(mu);
                           bodies.push_back(req.body);
                           res.status = reply.status;
                           res.set_content(reply.body, reply.contentType.c_str());
                         });
    server.Start();
  }
  std::vector<std::string> requests() {
    std::lock_guard lock(mu);
    return bodies;
  }
  testsupport::LoopbackServer server;
  std::mutex mu;
  std::vector<std::string> bodies;
};

class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace::TraceLoggerSlot() = captured;
    accessToken = "Bearer " + jwtExpiringAt(nowSeconds() + 3600);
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
    host.update(extra);
    testsupport::WriteFile(hostPath(), host.dump());
  }
  std::string hostPath() { return tmp.Join("config.json"); }

  std::unique_ptr<resources::ScrutorEndpoint> endpoint(const std::string& host = "") {
    store = coreconfig::NewCoreConfigFromPath(hostPath(), tmp.Join(".cf/config.json"),
                                              [](const base::Err& e) { ADD_FAILURE() << e.Message(); });
    context = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), store, nullptr);
    resources::EndpointDeps deps;
    deps.sleep = [this](std::chrono::nanoseconds d) { sleeps.push_back(d); };
    return resources::GetScrutorEndpoint(*context, host, deps);
  }

  testsupport::TempDir tmp;
  std::shared_ptr<CaptureTrace> captured = std::make_shared<CaptureTrace>();
  std::string accessToken;
  std::shared_ptr<coreconfig::ReadWriter> store;
  std::shared_ptr<plugin::PluginContext> context;
  std::vector<std::chrono::nanoseconds> sleeps;
  testsupport::ClientEnvironmentCleared cleared;
  ScopedEnv noEndpoint{"CKX_API_CS_ENDPOINT", nullptr};
};

TEST_F(EndpointTest, BaseURLPrecedenceAndVersionJoin) {
  writeHost({{"APIEndpoint", "https://cloud.nimbra.example"}, {"SDKVersion", "1.0"}});
  EXPECT_EQ(endpoint()->getBaseURL(), "https://containers.cloud.nimbra.example/global/v2");
  EXPECT_EQ(endpoint("https://flag.example/api/")->getBaseURL(), "https://flag.example/api/global/v2");
  {
    ScopedEnv env("CKX_API_CS_ENDPOINT", "https://env.example//x/./y/..");
    EXPECT_EQ(endpoint("https://flag.example")->getBaseURL(), "https://env.example/x/global/v2");
  }
  {
    ScopedEnv env("CKX_API_CS_ENDPOINT", "");
    EXPECT_EQ(endpoint("https://flag.example")->getBaseURL(), "global/v2");
  }
  {
    ScopedEnv version("CKX_API_VERSION", "");
    EXPECT_EQ(endpoint("https://flag.example/")->getBaseURL(), "https://flag.example/");
  }
  {
    ScopedEnv env("CKX_API_CS_ENDPOINT", "https://bad host:x");
    EXPECT_EQ(endpoint()->getBaseURL(), "https://bad host:x");
  }
}

TEST_F(EndpointTest, OperationsSendTheirMethodPathQueryAndBody) {
  FakeAPI api;
  ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
  writeHost();
  auto e = endpoint();
  EXPECT_FALSE(e->CreateConfig("logging", "c1", "key-secret-9", "inst", true));
  EXPECT_FALSE(e->CreateConfig("monitoring", "c1", "", "inst", false));
  EXPECT_FALSE(e->ListConfig("logging", "my cluster/1").second);
  EXPECT_FALSE(e->ShowConfig("monitoring", "c", "a&b ~").second);
  EXPECT_FALSE(e->DeleteConfig("logging", "c", "i").second);
  EXPECT_FALSE(e->ReplaceConfig("logging", "c", "i", "j", "k<&>"));
  EXPECT_FALSE(e->ReplaceConfig("logging", "c", "i", "", ""));
  EXPECT_FALSE(e->EnableConfig("monitoring", "c", "i", true));
  EXPECT_FALSE(e->EnableConfig("monitoring", "c", "i", false));
  EXPECT_FALSE(e->DiscoverAgent("logging", "c", " i "));

  struct Want {
    const char* method;
    const char* target;
    const char* body;
  };
  const Want want[] = {
      {"POST", "/global/v2/scrutor/logging/createConfig",
       R"({"cluster":"c1","instance":"inst","ingestionKey":"key-secret-9","privateEndpoint":true})"},
      {"POST", "/global/v2/scrutor/monitoring/createConfig", R"({"cluster":"c1","instance":"inst"})"},
      {"GET", "/global/v2/scrutor/logging/getConfigs?cluster=my+cluster%2F1", ""},
      {"GET", "/global/v2/scrutor/monitoring/getConfig?cluster=c&instance=a%26b+~", ""},
      {"POST", "/global/v2/scrutor/logging/removeConfig", R"({"cluster":"c","instance":"i"})"},
      {"POST", "/global/v2/scrutor/logging/modifyConfig",
       R"({"cluster":"c","instance":"i","ingestionKey":"k\u003c\u0026\u003e","newInstance":"j"})"},
      {"POST", "/global/v2/scrutor/logging/modifyConfig", R"({"cluster":"c","instance":"i"})"},
      {"POST", "/global/v2/scrutor/monitoring/modifyConfig",
       R"({"cluster":"c","instance":"i","privateEndpoint":true})"},
      {"POST", "/global/v2/scrutor/monitoring/modifyConfig", R"({"cluster":"c","instance":"i"})"},
      {"POST", "/global/v2/scrutor/logging/discoverAgent", R"({"cluster":"c","instance":" i "})"},
  };
  std::vector<Received> got = api.requests();
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].method, want[i].method);
    EXPECT_EQ(got[i].target, want[i].target);
    EXPECT_EQ(got[i].body, want[i].body);
  }
  // Every request carries the same headers; the request ID differs.
  std::set<std::string> ids;
  for (const Received& r : got) {
    EXPECT_EQ(r.header("Authorization"), accessToken);
    EXPECT_EQ(r.header("X-Auth-Refresh-Token"), "refresh-secret-1");
    EXPECT_EQ(r.header("X-Auth-Resource-Account"), "acct-guid-7f3");
    EXPECT_EQ(r.header("X-Region"), "nb-south");
    EXPECT_EQ(r.header("Accept-Language"), "de_DE");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Pragma"), "<absent>");
    std::string id = r.header("X-Request-Id");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4') << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), got.size());

  // The trace names the operations; the key is masked and the new instance
  // is left out.
  EXPECT_TRUE(strs::Contains(captured->text,
                             "Entering CreateConfig()\nserviceType=logging, cluster=c1, "
                             "ingestionKey=[PRIVATE DATA HIDDEN]  instance=inst\n"));
  EXPECT_TRUE(
      strs::Contains(captured->text, "serviceType=monitoring, cluster=c1, ingestionKey=  instance=inst\n"));
  EXPECT_TRUE(
      strs::Contains(captured->text, "Entering ListConfig()\nserviceType=logging, cluster=my cluster/1\n"));
  EXPECT_TRUE(strs::Contains(captured->text,
                             "Entering EnableConfig()\nserviceType=monitoring, cluster=c, instance=i, "
                             "privateEndpoint=false\n"));
  EXPECT_FALSE(strs::Contains(captured->text, "key-secret-9"));
}

TEST_F(EndpointTest, EmptyValuesAndTheTraceVariable) {
  // The raw request head shows headers sent with an empty value.
  testsupport::RawServer raw(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]");
  ScopedEnv env("CKX_API_CS_ENDPOINT", raw.URL().c_str());
  ScopedEnv traceOn("VELMORA_TRACE", "false");
  testsupport::WriteFile(hostPath(), "{}");
  auto e = endpoint();
  EXPECT_FALSE(e->ListConfig("logging", "c").second);
  std::vector<std::string> heads = raw.Heads();
  ASSERT_EQ(heads.size(), 1u);
  std::vector<std::string> lines = strs::Split(heads[0], "\r\n");
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("Authorization:")) << heads[0];
  EXPECT_TRUE(has("X-Auth-Refresh-Token:"));
  EXPECT_TRUE(has("X-Auth-Resource-Account:"));
  EXPECT_FALSE(strs::Contains(heads[0], "X-Region"));
  EXPECT_FALSE(strs::Contains(heads[0], "Accept-Language"));
  EXPECT_TRUE(strs::Contains(heads[0], "\r\nPragma: akamai-x-cache-on, akamai-x-cache-remote-on, "));
  // The variable set to "false" keeps the trace printer silent.
}

TEST_F(EndpointTest, ReplyDecodingAndErrorMapping) {
  const std::string apiError =
      R"({"incidentID":"inc-42","code":"E0012","description":"Cluster not found.","type":"General",)"
      R"("recoveryCLI":"Run 'nimbracloud ks clusters'."})";
  struct Case {
    const char* name;
    Reply reply;
    size_t attempts;
    const char* error;  // empty: success
  };
  const Case cases[] = {
      {"404 APIError",
       {404, "application/json", apiError},
       1,
       "Cluster not found. (E0012)\n\nRun 'nimbracloud ks clusters'.\nIncident ID: inc-42"},
      {"503 APIError not retried",
       {503, "application/json", apiError},
       1,
       "Cluster not found. (E0012)\n\nRun 'nimbracloud ks clusters'.\nIncident ID: inc-42"},
      {"404 text not retried",
       {404, "text/plain", "not here"},
       1,
       "Error response from server. Status code: 404"},
      {"503 text three times",
       {503, "text/html", "<html>busy</html>"},
       3,
       "Error response from server. Status code: 503"},
      {"500 error record without incident",
       {500, "application/json", R"({"description":"x"})"},
       1,
       "Error response from server. Status code: 500"},
      {"503 JSON that is no error record",
       {503, "application/json", R"(["busy"])"},
       3,
       R"(Error response from server. Status code: 503; message: ["busy"])"},
      {"502 other type",
       {502, "application/octet-stream", "raw bytes"},
       3,
       "Error response from server. Status code: 502; message: raw bytes"},
      {"200 undecodable body", {200, "application/json", "[1,"}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAPI api({c.reply});
    ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
    writeHost();
    sleeps.clear();
    auto [configs, err] = endpoint()->ListConfig("logging", "c");
    EXPECT_EQ(api.requests().size(), c.attempts);
    EXPECT_EQ(err ? err.Message() : "", c.error);
    EXPECT_TRUE(configs.empty());
    EXPECT_EQ(sleeps.size(), c.attempts - 1);
  }
}

// A service or proxy that quotes the request back: the credentials it
// quotes are masked in the error the user sees and in the trace.
TEST_F(EndpointTest, RepliesThatQuoteTheCredentialsAreMasked) {
  writeHost();
  const std::string key = "key-secret-9";
  const std::string quoted =
      accessToken + " / " + accessToken.substr(7) + " / refresh-secret-1 / acct-guid-7f3 / " + key;
  const std::string masked =
      "[PRIVATE DATA HIDDEN] / [PRIVATE DATA HIDDEN] / [PRIVATE DATA HIDDEN] / "
      "[PRIVATE DATA HIDDEN] / [PRIVATE DATA HIDDEN]";
  const std::pair<Reply, std::string> cases[] = {
      {{404, "application/json",
        R"({"incidentID":"inc-1","code":"E1","description":")" + quoted + R"(","type":"General"})"},
       masked + " (E1)\n\nIncident ID: inc-1"},
      {{502, "application/octet-stream", quoted},
       "Error response from server. Status code: 502; message: " + masked},
      {{401, "text/html", "<pre>" + quoted + "</pre>"}, "Error response from server. Status code: 401"},
  };
  for (const auto& [reply, want] : cases) {
    SCOPED_TRACE(reply.body);
    FakeAPI api({reply});
    ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
    captured->text.clear();
    base::Err err = endpoint()->CreateConfig("logging", "c", key, "i", false);
    EXPECT_EQ(err ? err.Message() : "", want);
    for (const std::string& secret :
         {accessToken.substr(7), std::string("refresh-secret-1"), std::string("acct-guid-7f3"), key}) {
      EXPECT_EQ(captured->text.find(secret), std::string::npos) << secret << " in\n" << captured->text;
    }
  }
}

TEST_F(EndpointTest, RetriesARead) {
  FakeAPI api({{503, "text/html", "<p>busy</p>"},
               {503, "text/html", "<p>busy</p>"},
               {200, "application/json", R"([{"instanceName":"a"},{"instanceName":"b"}])"}});
  ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
  writeHost();
  auto [configs, err] = endpoint()->ListConfig("logging", "c");
  ASSERT_FALSE(err) << err.Message();
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[1].InstanceName, "b");
  std::vector<Received> got = api.requests();
  ASSERT_EQ(got.size(), 3u);
  std::set<std::string> ids;
  for (const Received& r : got) ids.insert(r.header("X-Request-Id"));
  EXPECT_EQ(ids.size(), 3u);
  for (const std::string& id : ids)
    EXPECT_TRUE(strs::Contains(captured->text, "Running retry request. X-Request-ID: " + id + "\n"));
  ASSERT_EQ(sleeps.size(), 2u);
  EXPECT_GE(sleeps[0], std::chrono::milliseconds(200));
  EXPECT_LT(sleeps[0], std::chrono::milliseconds(250));
  EXPECT_EQ(sleeps[1], 2 * sleeps[0]);
}

TEST_F(EndpointTest, FailuresWithoutReply) {
  // A closed port: a read is tried three times, a write once; the incident
  // ID is the last attempt's request ID.
  int closedPort;
  {
    testsupport::LoopbackServer s;
    s.Start();
    closedPort = s.port();
  }
  std::string url = "http://127.0.0.1:" + std::to_string(closedPort);
  ScopedEnv env("CKX_API_CS_ENDPOINT", url.c_str());
  writeHost();
  auto [configs, readErr] = endpoint()->ListConfig("logging", "c");
  ASSERT_TRUE(readErr);
  EXPECT_TRUE(strs::StartsWith(readErr.Message(), "Request failed to complete:\n")) << readErr.Message();
  EXPECT_EQ(sleeps.size(), 2u);
  std::string text = readErr.Message();
  std::string id = text.substr(text.rfind("Incident ID: ") + 13);
  EXPECT_EQ(id.size(), 36u);
  size_t lastAttempt = captured->text.rfind("Running retry request. X-Request-ID: ");
  EXPECT_EQ(captured->text.substr(lastAttempt + 37, 36), id);

  sleeps.clear();
  base::Err writeErr = endpoint()->CreateConfig("logging", "c", "", "i", false);
  ASSERT_TRUE(writeErr);
  EXPECT_TRUE(strs::StartsWith(writeErr.Message(), "Request failed to complete:\n"));
  EXPECT_TRUE(strs::Contains(writeErr.Message(), "\n\nIncident ID: "));
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(EndpointTest, ASilentServerTimesOutEachAttempt) {
  testsupport::SilentServer silent;
  ScopedEnv env("CKX_API_CS_ENDPOINT", silent.URL().c_str());
  ScopedEnv timeout("VELMORA_CS_TIMEOUT", "1");
  writeHost();
  auto start = std::chrono::steady_clock::now();
  base::Err err = endpoint()->ShowConfig("logging", "c", "i").second;
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(err);
  std::string want = "Request failed to complete:\nUnable to connect to " + silent.URL() +
                     "/global/v2/scrutor/logging/getConfig?cluster=c&instance=i\n\nIncident ID: ";
  EXPECT_TRUE(strs::StartsWith(err.Message(), want)) << err.Message();
  // Three attempts of about a second each (the back-off waits are not slept here).
  EXPECT_GE(elapsed, std::chrono::milliseconds(2500));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST_F(EndpointTest, AnExpiredTokenIsRefreshedOnceBeforeTheRequest) {
  FakeIAM iam({200, "application/json",
               R"({"access_token":")" + jwtExpiringAt(nowSeconds() + 3600) +
                   R"(","refresh_token":"refresh-secret-2","token_type":"Bearer","expires_in":3600})"});
  FakeAPI api;
  ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
  ScopedEnv traceOn("VELMORA_TRACE", "true");
  accessToken = "Bearer " + jwtExpiringAt(nowSeconds() - 1);
  writeHost({{"IAMEndpoint", iam.server.URL()}});
  auto e = endpoint();
  EXPECT_FALSE(e->DeleteConfig("logging", "c", "i").second);

  ASSERT_EQ(iam.requests().size(), 1u);
  EXPECT_TRUE(strs::Contains(iam.requests()[0], "refresh_token=refresh-secret-1"));
  auto saved = nlohmann::json::parse(testsupport::ReadFile(hostPath()));
  std::string fresh = saved["IAMToken"];
  EXPECT_NE(fresh, accessToken);
  EXPECT_TRUE(strs::StartsWith(fresh, "Bearer ey"));
  EXPECT_EQ(saved["IAMRefreshToken"], "refresh-secret-2");
  EXPECT_EQ(saved["HostOnlyKey"], nlohmann::json({{"kept", true}}));
  EXPECT_EQ(saved["Account"]["GUID"], "acct-guid-7f3");
  ASSERT_EQ(api.requests().size(), 1u);
  EXPECT_EQ(api.requests()[0].header("Authorization"), fresh);
  EXPECT_EQ(api.requests()[0].header("X-Auth-Refresh-Token"), "refresh-secret-1");
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_EQ(sleeps[0], std::chrono::seconds(1));

  // The trace shows the steps and the masked exchange, never a secret.
  const std::string& t = captured->text;
  EXPECT_TRUE(strs::Contains(t,
                             "Validating IAM token locally\nThe IAM token is expired, attempting to refresh\n"
                             "Updated IAM token successfully.\n"
                             "Sleeping for a moment to allow token issue time to become valid\n"));
  EXPECT_TRUE(strs::Contains(t, "REQUEST:"));
  EXPECT_TRUE(strs::Contains(t, "RESPONSE:"));
  EXPECT_TRUE(strs::Contains(t, "POST /global/v2/scrutor/logging/removeConfig HTTP/1.1\r\n"));
  for (const std::string& secret : {accessToken.substr(7), fresh.substr(7), std::string("refresh-secret-1"),
                                    std::string("refresh-secret-2"), std::string("acct-guid-7f3")}) {
    EXPECT_FALSE(strs::Contains(t, secret)) << secret;
  }
}

TEST_F(EndpointTest, ARefusedRefreshSendsNothing) {
  FakeIAM iam({400, "application/json",
               R"({"errorCode":"BXNIM0407E","errorMessage":"Provided refresh token is invalid"})"});
  FakeAPI api;
  ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
  accessToken = "Bearer " + jwtExpiringAt(nowSeconds() - 10);
  writeHost({{"IAMEndpoint", iam.server.URL()}});
  std::string before = testsupport::ReadFile(hostPath());
  base::Err err = endpoint()->ListConfig("logging", "c").second;
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(),
            "Login token is expired. Please update tokens using 'nimbracloud login' and try again");
  EXPECT_EQ(iam.requests().size(), 1u);
  EXPECT_TRUE(api.requests().empty());
  EXPECT_EQ(testsupport::ReadFile(hostPath()), before);

  // Without an IAM endpoint nothing is sent at all.
  writeHost({{"IAMEndpoint", ""}});
  EXPECT_EQ(endpoint()->ListConfig("logging", "c").second.Message(),
            "Login token is expired. Please update tokens using 'nimbracloud login' and try again");
  EXPECT_EQ(iam.requests().size(), 1u);
  EXPECT_TRUE(api.requests().empty());
}

TEST_F(EndpointTest, ATokenAnotherRunRenewedIsUsedWithoutSpendingTheRefreshToken) {
  FakeIAM iam({500, "text/plain", "must not be asked"});
  FakeAPI api;
  ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
  accessToken = "Bearer " + jwtExpiringAt(nowSeconds() - 10);
  writeHost({{"IAMEndpoint", iam.server.URL()}});
  auto e = endpoint();
  (void)context->IAMToken();  // this run has read the expired token
  // Meanwhile another run stores fresh tokens.
  std::string renewed = "Bearer " + jwtExpiringAt(nowSeconds() + 600);
  nlohmann::json host = nlohmann::json::parse(testsupport::ReadFile(hostPath()));
  host["IAMToken"] = renewed;
  host["IAMRefreshToken"] = "refresh-secret-2";
  testsupport::WriteFile(hostPath(), host.dump());

  EXPECT_FALSE(e->ListConfig("logging", "c").second);
  EXPECT_TRUE(iam.requests().empty());
  ASSERT_EQ(api.requests().size(), 1u);
  EXPECT_EQ(api.requests()[0].header("Authorization"), renewed);
  EXPECT_EQ(api.requests()[0].header("X-Auth-Refresh-Token"), "refresh-secret-2");
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(EndpointTest, ConcurrentRunsRenewAnExpiredTokenOnce) {
  // The token service takes each refresh token once, as the real one does.
  std::mutex mu;
  int issued = 0;
  std::set<std::string> spent;
  testsupport::LoopbackServer iam;
  iam.server().Post("/identity/token", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mu);
    if (!spent.insert(req.get_param_value("refresh_token")).second) {
      res.status = 400;
      res.set_content(R"({"errorCode":"BXNIM0407E","errorMessage":"Provided refresh token is invalid"})",
                      "application/json");
      return;
    }
    ++issued;
    res.set_content(R"({"access_token":")" + jwtExpiringAt(nowSeconds() + 3600) +
                        R"(","refresh_token":"refresh-)" + std::to_string(issued) +
                        R"(","token_type":"Bearer"})",
                    "application/json");
  });
  iam.Start();
  FakeAPI api;
  ScopedEnv env("CKX_API_CS_ENDPOINT", api.server.URL().c_str());
  accessToken = "Bearer " + jwtExpiringAt(nowSeconds() - 5);
  writeHost({{"IAMEndpoint", iam.URL()}});

  // Each run has its own store, as separate processes do; they share the
  // writers' lock file.
  constexpr int kRuns = 4;
  std::vector<std::string> errors(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.emplace_back([&, i] {
      auto runStore = coreconfig::NewCoreConfigFromPath(
          hostPath(), tmp.Join(".cf/config.json"), [](const base::Err& e) { ADD_FAILURE() << e.Message(); },
          tmp.Join("host-config.lock"));
      auto runContext = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), runStore, nullptr);
      resources::EndpointDeps deps;
      deps.sleep = [](std::chrono::nanoseconds) {};
      base::Err err = resources::GetScrutorEndpoint(*runContext, "", deps)->ListConfig("logging", "c").second;
      errors[i] = err ? err.Message() : "";
    });
  }
  for (std::thread& t : runs) t.join();
  for (const std::string& e : errors) EXPECT_EQ(e, "");
  EXPECT_EQ(issued, 1);
  auto saved = nlohmann::json::parse(testsupport::ReadFile(hostPath()));
  EXPECT_EQ(saved["IAMRefreshToken"], "refresh-1");
  std::vector<Received> got = api.requests();
  ASSERT_EQ(got.size(), static_cast<size_t>(kRuns));
  for (const Received& r : got) EXPECT_EQ(r.header("Authorization"), saved["IAMToken"]);
}

TEST(JWT, ParsingAndValidity) {
  const int64_t now = 1'700'000'000;
  struct Case {
    std::string token;
    bool parses;
    bool valid;
  };
  const std::string header = base64::URLEncode(R"({"alg":"none"})");
  const Case cases[] = {
      {"Bearer " + jwtExpiringAt(now), true, true},
      {"bearer " + jwtExpiringAt(now - 1), true, false},
      {jwt(R"({"iat":1700000001})"), true, false},
      {jwt(R"({"nbf":1700000000,"exp":1700000000})"), true, true},
      {jwt(R"({"exp":1.7e9})"), true, true},  // not an integer: 0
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
  EXPECT_EQ(resources::parseJWTToken("a.b").error().Message(), "cannot parse token");
  EXPECT_EQ(resources::parseJWTToken("%%.e30.x").error().Message(), "token malformed");
}

TEST(Retrier, BackoffAndAttempts) {
  std::vector<std::chrono::nanoseconds> slept;
  auto r = protect::NewRetrier(protect::RetrierConfig{5u, 100, 100, 1.5},
                               [&](std::chrono::nanoseconds d) { slept.push_back(d); });
  const int64_t want[] = {1, 1, 2, 3, 5};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(r->getSleepTime(i), std::chrono::milliseconds(100 * want[i]));
  int calls = 0;
  base::Err err = r->Do([&] { return base::NewError("attempt " + std::to_string(++calls)); },
                        [](const base::Err&) { return true; });
  EXPECT_EQ(err.Message(), "attempt 5");
  EXPECT_EQ(slept.size(), 4u);  // no wait after the last attempt
  calls = 0;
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
    for (size_t p : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[p], '-');
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
