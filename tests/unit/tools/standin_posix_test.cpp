// The stand-in cloud, run in-process on a free loopback port and driven by
// the plug-in's own configuration API client (with a real host file and the
// libcurl transport), or by a plain HTTP client where the plug-in would never
// send such a request.
#include "standin.h"

#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/strings.h"
#include "plugin/resources/endpoint.h"
#include "sdk/configuration/core_config.h"
#include "sdk/plugin/plugin_context.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedEnv;

// A stand-in serving on its own thread until the test ends.
class Running {
 public:
  // Binds in the constructor, so Port and URL are known before any request is sent; a bind error
  // fails the test but the serving thread is still started.
  explicit Running(standin::Options options) : server(std::move(options)) {
    base::Err err = server.Bind();
    EXPECT_FALSE(err) << err.Message();
    // Bind listens already: requests wait in the backlog until Run serves them.
    thread_ = std::thread([this] { server.Run(); });
  }
  // Run keeps serving until Stop, so Stop must come before the join.
  ~Running() {
    server.Stop();
    thread_.join();
  }
  // Public so that tests can issue tokens, set faults and read the port of the running server.
  standin::Standin server;

 private:
  // Joined explicitly in the destructor, so it has ended before the server member is destroyed.
  std::thread thread_;
};

// Returns the text after the last "Incident ID: " marker, which is 13 characters long, or an empty
// string when there is none; "...Incident ID: abc" gives "abc".
std::string incidentOf(const std::string& text) {
  size_t at = text.rfind("Incident ID: ");
  return at == std::string::npos ? "" : text.substr(at + 13);
}

// Fixture holding a temporary directory for the host file and configuration, plus the store and
// context built by the latest endpoint call.
class StandinTest : public ::testing::Test {
 protected:
  // Writes the host file with a log-in's tokens from the stand-in.
  void logIn(standin::Standin& s, std::optional<int64_t> ttl = std::nullopt) {
    // IssueTokens returns an access and a refresh token; a negative ttl such as -10 yields an
    // access token that has already expired.
    auto [access, refresh] = s.IssueTokens("dev@example.com", ttl);
    writeHost(s, access, refresh);
  }
  void writeHost(standin::Standin& s, const std::string& access, const std::string& refresh) {
    // The host configuration names the server as its IAM endpoint, so token refreshes go to it,
    // together with a fixed account and region.
    nlohmann::json host = {{"IAMToken", access},
                           {"IAMRefreshToken", refresh},
                           {"IAMEndpoint", s.URL()},
                           {"Account", {{"GUID", "acct-1"}}},
                           {"Region", "nb-south"}};
    testsupport::WriteFile(hostPath(), host.dump());
    // emplace replaces any earlier ScopedEnv, so the API endpoint variable always points at the
    // server given to the latest call.
    api.emplace("CKX_API_CS_ENDPOINT", s.URL().c_str());
  }
  std::string hostPath() { return tmp.Join("config.json"); }
  nlohmann::json host() { return nlohmann::json::parse(testsupport::ReadFile(hostPath())); }

  // Builds a fresh store, plugin context and endpoint on each call, so each call rereads the host
  // file, including tokens an earlier refresh wrote back. Any configuration read error fails the
  // test, and sleep does nothing, so retries cost no time.
  std::unique_ptr<resources::ScrutorEndpoint> endpoint() {
    store = coreconfig::NewCoreConfigFromPath(hostPath(), tmp.Join(".cf/config.json"),
                                              [](const base::Err& e) { ADD_FAILURE() << e.Message(); });
    context = plugin::NewPluginContext(tmp.Join("plugins/scrutor-service"), store, nullptr);
    resources::EndpointDeps deps;
    deps.sleep = [](std::chrono::nanoseconds) {};
    return resources::GetScrutorEndpoint(*context, "", deps);
  }

  testsupport::TempDir tmp;
  std::shared_ptr<coreconfig::ReadWriter> store;
  std::shared_ptr<plugin::PluginContext> context;
  // Optional because the server URL is only known once a Running has started.
  std::optional<ScopedEnv> api;
  testsupport::ClientEnvironmentCleared cleared;
};

TEST_F(StandinTest, EveryOperationRoundTripsAndTheStateFileKeepsIt) {
  standin::Options options;
  // With a state path the server keeps its configurations in that file, and the second server
  // below reads them back.
  options.statePath = tmp.Join("state.json");
  {
    Running r(options);
    logIn(r.server);
    auto e = endpoint();
    // The arguments are the type, cluster, ingestion key, instance name and private-endpoint flag,
    // as the listing below confirms.
    ASSERT_FALSE(e->CreateConfig("logging", "c1", "key-1", "inst-a", false));
    ASSERT_FALSE(e->CreateConfig("monitoring", "c1", "", "inst-m", true));

    auto [list, listErr] = e->ListConfig("logging", "c1");
    ASSERT_FALSE(listErr) << listErr.Message();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].InstanceName, "inst-a");
    EXPECT_EQ(list[0].AgentKey, "key-1");
    // The daemonset name follows from the type rather than from any argument, as the monitoring
    // entry below shows.
    EXPECT_EQ(list[0].DaemonsetName, "logdna-agent");
    EXPECT_FALSE(list[0].PrivateEndpoint);
    EXPECT_FALSE(list[0].DiscoveredAgent);

    // Show finds a configuration by instance name or ID.
    auto [byID, showErr] = e->ShowConfig("logging", "c1", list[0].InstanceID);
    ASSERT_FALSE(showErr) << showErr.Message();
    EXPECT_EQ(byID.InstanceName, "inst-a");
    auto monitoring = e->ShowConfig("monitoring", "c1", "inst-m").first;
    EXPECT_TRUE(monitoring.PrivateEndpoint);
    EXPECT_EQ(monitoring.DaemonsetName, "sysdig-agent");

    // Renames inst-a to inst-b with key-2; the renamed entry gets a new instance ID.
    ASSERT_FALSE(e->ReplaceConfig("logging", "c1", "inst-a", "inst-b", "key-2"));
    ASSERT_FALSE(e->EnableConfig("logging", "c1", "inst-b", true));
    auto replaced = e->ShowConfig("logging", "c1", "inst-b").first;
    EXPECT_EQ(replaced.AgentKey, "key-2");
    EXPECT_TRUE(replaced.PrivateEndpoint);
    EXPECT_NE(replaced.InstanceID, list[0].InstanceID);
    // A key change alone keeps the endpoint; the public switch ends it.
    ASSERT_FALSE(e->ReplaceConfig("logging", "c1", "inst-b", "", "key-3"));
    EXPECT_TRUE(e->ShowConfig("logging", "c1", "inst-b").first.PrivateEndpoint);
    ASSERT_FALSE(e->EnableConfig("logging", "c1", "inst-b", false));
    EXPECT_FALSE(e->ShowConfig("logging", "c1", "inst-b").first.PrivateEndpoint);

    // A discovered agent becomes an entry of its own in the cluster's logging list.
    ASSERT_FALSE(e->DiscoverAgent("logging", "c1", "inst-d"));
    EXPECT_TRUE(e->ShowConfig("logging", "c1", "inst-d").first.DiscoveredAgent);

    auto [message, deleteErr] = e->DeleteConfig("logging", "c1", "inst-b");
    ASSERT_FALSE(deleteErr) << deleteErr.Message();
    // Delete replies with an info-level message that names both the instance and the cluster.
    EXPECT_EQ(message.Message, "The configuration for instance 'inst-b' was removed from cluster 'c1'.");
    EXPECT_EQ(message.Level, "info");
  }
  // A new stand-in on the same state file serves what the old one left.
  Running again(options);
  // Tokens are issued again by this server before any request is made to it.
  logIn(again.server);
  auto e = endpoint();
  // Only inst-d is left: inst-a was renamed to inst-b, which was then deleted.
  auto logging = e->ListConfig("logging", "c1").first;
  ASSERT_EQ(logging.size(), 1u);
  EXPECT_EQ(logging[0].InstanceName, "inst-d");
  EXPECT_EQ(e->ListConfig("monitoring", "c1").first.size(), 1u);
  // Without a clusters option any cluster name lists as empty, whereas the next test's restricted
  // server refuses an unknown one.
  EXPECT_TRUE(e->ListConfig("logging", "other").first.empty());
}

TEST_F(StandinTest, RefusalsReachThePluginAsErrorBodiesWithFreshIncidentIDs) {
  standin::Options options;
  // Limiting the clusters to c1 and c2 makes c3 an unknown cluster.
  options.clusters = {"c1", "c2"};
  Running r(options);
  logIn(r.server);
  auto e = endpoint();
  ASSERT_FALSE(e->CreateConfig("logging", "c1", "", "inst-a", false));
  ASSERT_FALSE(e->CreateConfig("logging", "c1", "", "inst-b", false));

  struct Case {
    std::string name;
    std::function<base::Err()> call;
    std::string text;  // without the incident ID
  };
  // Each expected text stops at the incident marker, because the ID differs on every reply.
  const std::string notFound =
      "No configuration for instance 'nope' was found in cluster 'c1'. (E0404)\n\n"
      "List the configurations of the cluster to see which instances it uses.\nIncident ID: ";
  const Case cases[] = {
      {"unknown instance", [&] { return e->ShowConfig("logging", "c1", "nope").second; }, notFound},
      {"unknown instance on delete", [&] { return e->DeleteConfig("logging", "c1", "nope").second; },
       notFound},
      {"unknown instance on replace", [&] { return e->ReplaceConfig("logging", "c1", "nope", "x", ""); },
       notFound},
      {"unknown instance of the other type",
       [&] { return e->ShowConfig("monitoring", "c1", "inst-a").second; },
       "No configuration for instance 'inst-a' was found in cluster 'c1'. (E0404)\n\n"
       "List the configurations of the cluster to see which instances it uses.\nIncident ID: "},
      {"duplicate instance", [&] { return e->CreateConfig("logging", "c1", "", "inst-a", false); },
       "Cluster 'c1' already has a configuration for instance 'inst-a'. (E0409)\n\nIncident ID: "},
      {"rename onto a used instance",
       [&] { return e->ReplaceConfig("logging", "c1", "inst-a", "inst-b", ""); },
       "Cluster 'c1' already has a configuration for instance 'inst-b'. (E0409)\n\nIncident ID: "},
      {"discover a managed instance", [&] { return e->DiscoverAgent("logging", "c1", "inst-b"); },
       "Cluster 'c1' already has a configuration for instance 'inst-b'. (E0409)\n\nIncident ID: "},
      {"unknown cluster", [&] { return e->ListConfig("logging", "c3").second; },
       "The cluster 'c3' could not be found. (E0406)\n\nCheck the cluster's name or ID and try again.\n"
       "Incident ID: "},
      {"missing instance", [&] { return e->CreateConfig("logging", "c1", "", "", false); },
       "The request is missing the required field 'instance'. (E0400)\n\nIncident ID: "},
      {"missing cluster", [&] { return e->DiscoverAgent("logging", "", "inst-a"); },
       "The request is missing the required field 'cluster'. (E0400)\n\nIncident ID: "},
  };
  // Collects the IDs so the last check can show that every refusal got a distinct one.
  std::set<std::string> incidents;
  for (const Case& c : cases) {
    base::Err err = c.call();
    ASSERT_TRUE(err) << c.name;
    std::string text = err.Message();
    std::string id = incidentOf(text);
    // The message without its trailing ID must equal the expected text exactly.
    EXPECT_EQ(text.substr(0, text.size() - id.size()), c.text) << c.name;
    // Each incident ID is 36 characters long.
    EXPECT_EQ(id.size(), 36u) << c.name;
    incidents.insert(id);
  }
  // Ten cases must give ten distinct IDs; a repeated ID would shrink the set.
  EXPECT_EQ(incidents.size(), std::size(cases));
}

TEST_F(StandinTest, MalformedRequestsGetA400WithAnErrorBody) {
  Running r({});
  // A plain HTTP client sends requests that the plug-in's endpoint would never build.
  httplib::Client client("127.0.0.1", r.server.Port());
  std::string token = r.server.IssueTokens("dev").first;
  httplib::Headers auth = {{"Authorization", token}};
  // Each bad body must get status 400 and a JSON error body carrying code E0400, type BadRequest
  // and a 36-character incident ID.
  auto expect400 = [&](const std::string& path, const std::string& body) {
    auto res = client.Post(("/global/v2/scrutor/logging/" + path).c_str(), auth, body, "application/json");
    ASSERT_TRUE(res) << path << " " << body;
    EXPECT_EQ(res->status, 400) << path << " " << body;
    auto j = nlohmann::json::parse(res->body);
    EXPECT_EQ(j["code"], "E0400");
    EXPECT_EQ(j["type"], "BadRequest");
    EXPECT_EQ(j["incidentID"].get<std::string>().size(), 36u);
  };
  for (const char* path : {"createConfig", "modifyConfig", "removeConfig", "discoverAgent"}) {
    // Bodies that are empty, cut short, not an object, null, or that have cluster or instance of
    // the wrong JSON type; each is sent to every write path.
    for (const char* body : {"", "{\"cluster\":", "[1,2]", "\"text\"", "null",
                             "{\"cluster\":5,\"instance\":\"i\"}", "{\"cluster\":\"c\",\"instance\":[]}"}) {
      expect400(path, body);
    }
  }
  // Field types that are wrong for one path only: a string for a boolean, an object as the new
  // instance name, and a number as the key.
  expect400("createConfig", R"({"cluster":"c","instance":"i","privateEndpoint":"yes"})");
  expect400("modifyConfig", R"({"cluster":"c","instance":"i","newInstance":{}})");
  expect400("modifyConfig", R"({"cluster":"c","instance":"i","ingestionKey":1})");
  // 2 << 20 is 2 MiB of spaces; such a body is refused with 413 and code E0413.
  auto huge = client.Post("/global/v2/scrutor/logging/createConfig", auth, std::string(2 << 20, ' '),
                          "application/json");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 413);
  EXPECT_EQ(nlohmann::json::parse(huge->body)["code"], "E0413");
  // A type the server does not know gets 404 with code E0404.
  auto unknownPath = client.Get("/global/v2/scrutor/tracing/getConfigs?cluster=c", auth);
  ASSERT_TRUE(unknownPath);
  EXPECT_EQ(unknownPath->status, 404);
  EXPECT_EQ(nlohmann::json::parse(unknownPath->body)["code"], "E0404");
  // Still serving.
  auto ok = client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c", auth);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  // A cluster without configurations lists as an empty JSON array.
  EXPECT_EQ(ok->body, "[]");
}

TEST_F(StandinTest, RequestsWithoutAValidTokenGetA401WithAnIncidentID) {
  Running r({});
  // A second server issues tokens signed with a different key, which the first server must refuse.
  Running other({});
  std::string good = r.server.IssueTokens("dev").first;
  std::string tampered = good;
  // Flips the lowest bit of the character three places after the first dot, changing the claims
  // part while the token keeps its shape.
  tampered[tampered.find('.') + 3] ^= 1;
  // good.substr(7) drops the seven-character "Bearer " prefix, leaving the bare token.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"missing", std::nullopt},
      {"not a JWT", "Bearer garbage"},
      {"no scheme", good.substr(7)},
      {"Basic", "Basic " + base64::StdEncode("nimbra:nimbra")},
      {"expired", r.server.IssueTokens("dev", -10).first},
      {"another stand-in's key", other.server.IssueTokens("dev").first},
      {"changed claims", tampered},
  };
  httplib::Client client("127.0.0.1", r.server.Port());
  for (const auto& [name, header] : cases) {
    httplib::Headers headers;
    if (header) headers.emplace("Authorization", *header);
    auto res = client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c", headers);
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, 401) << name;
    auto j = nlohmann::json::parse(res->body);
    EXPECT_EQ(j["code"], "E0401") << name;
    EXPECT_EQ(j["type"], "Authentication") << name;
    EXPECT_EQ(j["incidentID"].get<std::string>().size(), 36u) << name;
  }
  // The untouched token still passes, so each refusal above came from its header and not from the
  // server's state.
  auto ok = client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c", {{"Authorization", good}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(StandinTest, ThePluginRefreshesAnExpiredTokenAndEachRefreshTokenWorksOnce) {
  Running r({});
  // The access token has expired from the start, so the first API call must refresh it.
  logIn(r.server, -10);
  std::string spent = host()["IAMRefreshToken"];
  // The create succeeds only after a refresh, and the refresh writes the new tokens back into the
  // host file.
  ASSERT_FALSE(endpoint()->CreateConfig("logging", "c1", "", "inst-a", false));
  auto saved = host();
  std::string fresh = saved["IAMToken"];
  EXPECT_TRUE(strs::StartsWith(fresh, "Bearer ey"));
  // The refresh token was replaced, so the old one counts as spent.
  EXPECT_NE(saved["IAMRefreshToken"], spent);
  EXPECT_EQ(endpoint()->ListConfig("logging", "c1").first.size(), 1u);
  // A new endpoint rereads the saved token, which is still valid, so no second refresh happens.
  EXPECT_EQ(host()["IAMToken"], fresh);  // still valid: no second refresh

  // The spent refresh token is refused; the plug-in asks for a new log-in.
  auto expired = r.server.IssueTokens("dev", -10).first;
  // An expired access token paired with the spent refresh token forces a refresh that the server
  // refuses.
  writeHost(r.server, expired, spent);
  EXPECT_EQ(endpoint()->ListConfig("logging", "c1").second.Message(),
            "Login token is expired. Please update tokens using 'nimbracloud login' and try again");
}

TEST_F(StandinTest, TheTokenServiceChecksClientCredentialsAndGrants) {
  Running r({});
  httplib::Client client("127.0.0.1", r.server.Port());
  // Posts a form to the token service with Basic client credentials; parse runs with exceptions
  // off, so a non-JSON body becomes a discarded value instead of throwing, and a failed request
  // yields status 0.
  auto post = [&](const std::string& basic, const std::string& form) {
    httplib::Headers headers = {{"Authorization", "Basic " + base64::StdEncode(basic)}};
    auto res = client.Post("/identity/token", headers, form, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    return res ? std::make_pair(res->status, nlohmann::json::parse(res->body, nullptr, false))
               : std::make_pair(0, nlohmann::json());
  };
  auto [status, login] = post("nimbra:nimbra", "grant_type=password&username=dev&password=pw");
  ASSERT_EQ(status, 200);
  EXPECT_EQ(login["token_type"], "Bearer");
  EXPECT_EQ(login["expires_in"], 3600);
  int64_t now = standin::NowSeconds();
  // expiration is an absolute time in seconds, now plus expires_in; the 3599 lower bound allows
  // one second to pass between issuing the token and reading now.
  EXPECT_GE(login["expiration"].get<int64_t>(), now + 3599);
  EXPECT_LE(login["expiration"].get<int64_t>(), now + 3600);
  std::string refresh = login["refresh_token"];

  // A wrong client secret gives 401, while an unknown refresh token, a missing password and an
  // unsupported grant type give 400, each case with its own error code.
  const std::tuple<std::string, std::string, int, std::string> refusals[] = {
      {"nimbra:wrong", "grant_type=refresh_token&refresh_token=" + refresh, 401, "VQNIM0401E"},
      {"nimbra:nimbra", "grant_type=refresh_token&refresh_token=unknown", 400, "VQNIM0407E"},
      {"nimbra:nimbra", "grant_type=password&username=dev", 400, "VQNIM0402E"},
      {"nimbra:nimbra", "grant_type=client_credentials", 400, "VQNIM0403E"},
  };
  for (const auto& [basic, form, wantStatus, code] : refusals) {
    auto [got, body] = post(basic, form);
    EXPECT_EQ(got, wantStatus) << form;
    EXPECT_EQ(body["errorCode"], code) << form;
  }
  // The refusal with wrong client credentials did not spend the token.
  auto [first, renewed] = post("nimbra:nimbra", "grant_type=refresh_token&refresh_token=" + refresh);
  EXPECT_EQ(first, 200);
  EXPECT_NE(renewed["refresh_token"], refresh);
  // Exchanging the same refresh token a second time is refused with 400.
  EXPECT_EQ(post("nimbra:nimbra", "grant_type=refresh_token&refresh_token=" + refresh).first, 400);
}

TEST_F(StandinTest, FaultsAffectOnlyTheNextAPIRequests) {
  Running r({});
  logIn(r.server);
  httplib::Client client("127.0.0.1", r.server.Port());
  // A read is retried past two 503 replies and a dropped connection.
  auto unauthorized = [&] {
    // A request without a token gets 401 only when no fault is queued, so this shows whether all
    // queued faults were used up.
    return client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c1")->status == 401;
  };
  // Two 503 replies are queued; the read retries past both of them and then succeeds.
  r.server.SetFail503(2);
  auto [list, err] = endpoint()->ListConfig("logging", "c1");
  EXPECT_FALSE(err) << err.Message();
  EXPECT_TRUE(unauthorized());  // both 503 replies were spent
  // With one dropped connection and one 503 queued together, the read is still retried until it
  // succeeds.
  r.server.SetDrop(1);
  r.server.SetFail503(1);
  EXPECT_FALSE(endpoint()->ListConfig("logging", "c1").second);
  EXPECT_TRUE(unauthorized());
  // A write is not retried.
  r.server.SetFail503(1);
  // The write meets the single queued 503 and fails at once, without a retry.
  base::Err refused = endpoint()->CreateConfig("logging", "c1", "", "inst-a", false);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused.Message(), "Error response from server. Status code: 503");
  // The refused create left no configuration behind, so showing inst-a fails.
  EXPECT_TRUE(endpoint()->ShowConfig("logging", "c1", "inst-a").second);

  r.server.SetFail503(1);
  auto unavailable = client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c1");
  ASSERT_TRUE(unavailable);
  EXPECT_EQ(unavailable->status, 503);
  // The fault reply is plain text, not a JSON error body.
  EXPECT_EQ(unavailable->body, "Service Unavailable\n");
  EXPECT_TRUE(unauthorized());

  r.server.SetDrop(1);
  auto dropped = client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c1");
  // A dropped connection leaves the client with no response at all.
  EXPECT_FALSE(dropped);
  // Token and version requests are not API requests.
  r.server.SetFail503(1);
  // The version list is not an API request, so it passes and the queued 503 goes to the next API
  // call.
  EXPECT_EQ(client.Get("/vq/list/scrutor-service")->status, 200);
  EXPECT_EQ(client.Get("/global/v2/scrutor/logging/getConfigs?cluster=c1")->status, 503);
}

TEST_F(StandinTest, LatencyIsAddedToEveryReply) {
  standin::Options options;
  options.latencyMs = 150;
  Running r(options);
  httplib::Client client("127.0.0.1", r.server.Port());
  auto start = std::chrono::steady_clock::now();
  auto res = client.Get("/vq/list/scrutor-service");
  ASSERT_TRUE(res);
  // Even a version-list request takes at least 150 ms, so the latency is not limited to API paths.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(StandinTest, TheVersionListEndsWithTheLatestVersion) {
  standin::Options options;
  options.latestVersion = "1.0.62";
  Running r(options);
  httplib::Client client("127.0.0.1", r.server.Port());
  auto res = client.Get("/vq/list/scrutor-service");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  // The configured latest version follows one fixed earlier entry.
  EXPECT_EQ(res->body, R"([{"version":"1.0.60","updated":"2024-03-01T09:00:00Z"},)"
                       R"({"version":"1.0.62","updated":"2024-06-01T09:00:00Z"}])");
}

TEST_F(StandinTest, OverHTTPSThePluginTrustsTheWrittenCA) {
  standin::Options options;
  options.https = true;
  options.caOut = tmp.Join("ca.pem");
  Running r(options);
  // With https on, the URL uses the https scheme and the CA certificate is written in PEM form to
  // caOut.
  EXPECT_TRUE(strs::StartsWith(r.server.URL(), "https://127.0.0.1:"));
  EXPECT_TRUE(strs::StartsWith(testsupport::ReadFile(options.caOut), "-----BEGIN CERTIFICATE-----\n"));
  // The token has expired, so the first call needs a refresh, which also goes over TLS.
  logIn(r.server, -10);
  {
    // Without the CA the certificate is not trusted.
    ScopedEnv ca("CKX_CA_BUNDLE", "");
    // An empty CKX_CA_BUNDLE leaves the server's certificate untrusted, so the call fails.
    EXPECT_TRUE(endpoint()->ListConfig("logging", "c1").second);
  }
  ScopedEnv ca("CKX_CA_BUNDLE", options.caOut.c_str());
  // The refresh and the API request both go over TLS.
  ASSERT_FALSE(endpoint()->CreateConfig("logging", "c1", "", "inst-a", false));
  EXPECT_EQ(endpoint()->ListConfig("logging", "c1").first.size(), 1u);
  r.server.SetDrop(1);
  EXPECT_FALSE(endpoint()->ListConfig("logging", "c1").second);  // retried after the dropped connection
  // Connecting by the name localhost checks that the certificate covers that host name as well as
  // 127.0.0.1.
  httplib::Client byName("https://localhost:" + std::to_string(r.server.Port()));
  byName.set_ca_cert_path(options.caOut.c_str());
  auto res = byName.Get("/vq/list/scrutor-service");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
}

}  // namespace

namespace {

// A release directory as scripts/release writes it.
TEST_F(StandinTest, ARepoDirServesItsVersionEntryAndTheFilesItsChecksumsList) {
  // The repo directory's version.json is served as the version list, and a single object is
  // wrapped in a one-element array.
  testsupport::WriteFile(tmp.Join("version.json"),
                         R"({"version":"1.0.62","updated":"2024-07-01T10:00:00Z"})");
  // A five-byte content that includes a NUL byte checks that downloads are sent byte for byte.
  testsupport::WriteFile(tmp.Join("scrutor-service-linux-amd64"), std::string("\x7f"
                                                                              "ELF\0",
                                                                              5));
  testsupport::WriteFile(tmp.Join("unlisted"), "x");
  // Downloads are limited to the names listed in SHA256SUMS, so unlisted and SHA256SUMS itself are
  // not served.
  testsupport::WriteFile(tmp.Join("SHA256SUMS"), "0123  scrutor-service-linux-amd64\n4567  version.json\n");
  standin::Options options;
  options.repoDir = tmp.Path();
  Running r(options);
  httplib::Client client("127.0.0.1", r.server.Port());

  auto list = client.Get("/vq/list/scrutor-service");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  EXPECT_EQ(list->body, R"([{"version":"1.0.62","updated":"2024-07-01T10:00:00Z"}])");
  auto file = client.Get("/downloads/scrutor-service-linux-amd64");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, std::string("\x7f"
                                    "ELF\0",
                                    5));
  // Each gets 404: a file missing from the list, an encoded path leading out of the directory, an
  // empty name, and a checksum used as a name.
  for (const char* path :
       {"/downloads/unlisted", "/downloads/..%2FSHA256SUMS", "/downloads/", "/downloads/0123"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }

  // A list stands as it is; a new entry shows without a restart.
  testsupport::WriteFile(tmp.Join("version.json"), R"([{"version":"1.0.60"},{"version":"1.0.63"}])");
  // version.json is reread on each request, so the change shows without a restart, and an array is
  // served unchanged.
  EXPECT_EQ(client.Get("/vq/list/scrutor-service")->body, R"([{"version":"1.0.60"},{"version":"1.0.63"}])");
  testsupport::WriteFile(tmp.Join("version.json"), "{");
  // An unparsable version.json gives status 500.
  EXPECT_EQ(client.Get("/vq/list/scrutor-service")->status, 500);
}

}  // namespace
