// The configuration commands that create, discover and read, run as the host
// runs them. Every case checks the exact terminal output, the exit status and
// the requests the loopback API saw.
#include "e2e/config_run.h"
#include "support/config_records.h"

namespace {

using e2e::Args;
using e2e::ConfigCommands;
using e2e::Half;
using e2e::isUUID;
using e2e::join;
using e2e::kAccountID;
using e2e::kHalves;
using e2e::kKey;
using e2e::kRefreshToken;
using e2e::kToken;
using e2e::Lines;
namespace records = testsupport::records;

// The run uses RunWith instead of RunOn, so only CKX_API_CS_ENDPOINT points at the fixture's api.
// The token is the one SetUp wrote into the host file, and no token service is set.
TEST_F(ConfigCommands, EveryRequestCarriesTheUsersCredentialsAndSettings) {
  // Without a trace variable, so that no Pragma header goes out.
  auto r = RunWith({"logging", "config", "list", "--cluster", "c"},
                   {{"CKX_API_CS_ENDPOINT", api.URL()}, {"NIMBRACLOUD_TRACE", std::nullopt}});
  ASSERT_EQ(r.status, 0) << r.err;
  // Seen keeps every request the api received, and exactly one is expected. So this run made no
  // retry and no second call.
  std::vector<e2e::SeenRequest> seen = api.Seen();
  ASSERT_EQ(seen.size(), 1u);
  const e2e::SeenRequest& q = seen[0];
  EXPECT_EQ(q.Header("Authorization"), kToken);
  EXPECT_EQ(q.Header("X-Auth-Refresh-Token"), kRefreshToken);
  EXPECT_EQ(q.Header("X-Auth-Resource-Account"), kAccountID);
  // "nb-south" and "en_US" are the Region and the default Locale that WriteHostFile puts in the
  // host file. Changing either default there changes these expectations.
  EXPECT_EQ(q.Header("X-Region"), "nb-south");
  EXPECT_EQ(q.Header("Accept-Language"), "en_US");
  EXPECT_EQ(q.Header("Accept"), "application/json");
  EXPECT_EQ(q.Header("Content-Type"), "application/json");
  // The id is checked only for its shape with isUUID: 36 characters, dashes at offsets 8, 13, 18
  // and 23, and hex digits elsewhere. Any fresh value therefore passes.
  EXPECT_TRUE(isUUID(q.Header("X-Request-Id"))) << q.Header("X-Request-Id");
  EXPECT_FALSE(q.Has("Pragma"));
  // The token was fresh: the host file is left as it was.
  EXPECT_NE(testsupport::ReadFile(home.Join(".nimbracloud/config.json")).find(kRefreshToken),
            std::string::npos);
}

// Each case runs against a fresh FakeConfigAPI, so its Lines holds only that run's single request.
TEST_F(ConfigCommands, CreateSendsTheKeyAndTheEndpointSwitchOnlyWhenGiven) {
  struct Case {
    Args flags;
    bool withKey;
    std::string body;
  };
  // In the first case the spaces around " c " and " i " are gone from the body. In the second they
  // stay around the key. Create trims the names but not the key, and it adds ingestionKey and
  // privateEndpoint only when their flags are given.
  const Case cases[] = {
      {{"--cluster", " c ", "--instance", " i "}, false, R"({"cluster":"c","instance":"i"})"},
      {{"--cluster", "c", "--instance", "i", "--private-endpoint"},
       true,
       R"({"cluster":"c","instance":"i","ingestionKey":" )" + kKey + R"( ","privateEndpoint":true})"},
  };
  for (const Half& half : kHalves) {
    for (const Case& c : cases) {
      e2e::FakeConfigAPI fresh;
      Args args = join({half.word, "config", "create"}, c.flags);
      // keyFlag comes from the Half, so each half passes its own spelling of the key flag.
      if (c.withKey) args = join(args, {half.keyFlag, " " + kKey + " "});
      auto r = RunOn(fresh, args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Creating configuration...\nOK\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, "createConfig") + " " + c.body});
    }
  }
}

// The monitoring half does not define this flag. The run fails on parsing with status 2 and prints
// the help page to standard output. The empty Lines shows that no request was sent.
TEST_F(ConfigCommands, TheMonitoringHalfRejectsTheLogDNAKey) {
  Args create = {"monitoring", "config", "create"};
  auto r = RunOn(api, join(create, {"--cluster", "c", "--instance", "i", "--logdna-ingestion-key", kKey}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "FAILED\nflag provided but not defined: -logdna-ingestion-key\n\n");
  EXPECT_EQ(r.out, page(create));
  EXPECT_EQ(api.Lines(), Lines{});
}

// Unlike create, discover keeps the spaces in " i ", and it omits instance from the body when the
// flag is absent.
TEST_F(ConfigCommands, DiscoverSendsTheInstanceUnchanged) {
  for (const Half& half : kHalves) {
    for (const auto& [extra, body] :
         {std::pair{Args{}, R"({"cluster":"c"})"},
          std::pair{Args{"--instance", " i "}, R"({"cluster":"c","instance":" i "})"}}) {
      e2e::FakeConfigAPI fresh;
      auto r = RunOn(fresh, join({half.word, "agent", "discover", "--cluster", "c"}, extra));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Discovering configuration...\nOK\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, "discoverAgent") + " " + body});
    }
  }
}

// An empty array and a JSON null both print the nothing-found line. One record prints the detail
// form, and two records print a table. Every reply is tried with both verbs on both halves.
TEST_F(ConfigCommands, ListShowsNothingFoundOneRecordOrAColumnTable) {
  const std::string progress = "Listing configurations...\n\nOK\n";
  const std::pair<std::string, std::string> cases[] = {
      {"[]", progress + "No configurations were found.\n"},
      {"null", progress + "No configurations were found.\n"},
      {"[" + records::kSparse + "]", progress + records::kSparseDetail},
      {"[" + records::kFull + "," + records::kSparse + "]", progress + records::kBothTable},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, want] : cases) {
      for (const char* verb : {"list", "ls"}) {
        e2e::FakeConfigAPI fresh;
        fresh.Answer(path(half, "getConfigs"), {200, reply});
        auto r = RunOn(fresh, {half.word, "config", verb, "--cluster", "my cluster/1"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, want) << reply;
        EXPECT_EQ(r.err, "");
        // The cluster value is form-encoded in the query: the space becomes + and the slash
        // becomes %2F.
        EXPECT_EQ(fresh.Lines(), Lines{"GET " + path(half, "getConfigs") + "?cluster=my+cluster%2F1"});
      }
    }
  }
}

// Japanese headings are two columns wide per character; every row lines up
// under them on every platform.
TEST_F(ConfigCommands, AJapaneseTableKeepsItsColumns) {
  // This replaces the host file written by SetUp with one whose locale is ja_JP, so the run prints
  // Japanese text.
  WriteHostFile(kToken, "ja_JP");
  e2e::FakeConfigAPI server;
  server.Answer(path(kHalves[0], "getConfigs"), {200, "[" + records::kFull + "," + records::kSparse + "]"});
  auto r = RunOn(server, {kHalves[0].word, "config", "list", "--cluster", "c"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The padding is counted in display columns. For example, "インスタンス ID" takes 12 columns for its
  // six kana plus 3 for " ID", which is 15. With the three-space gap that gives 18, so "id-a" is
  // followed by 14 spaces.
  EXPECT_EQ(
      r.out,
      "構成をリストしています...\n\nOK\n"
      "インスタンス名   インスタンス ID   CRN     エージェントの名前空間   プライベート・エンドポイント   "
      "検出されたエージェント   \n"
      "  inst-a         id-a              crn:a   ns-a                     true                           "
      "false   \n"
      "inst-b                                                              false                          "
      "true   \n");
  EXPECT_EQ(r.err, "");
}

// A record with an empty instanceName prints the nothing-found line even though it has an
// instanceId. The instance "a&b" goes into the query as a%26b.
TEST_F(ConfigCommands, ShowPrintsTheRecordOrNothingFound) {
  const std::pair<std::string, std::string> cases[] = {
      {records::kFull, "OK\n" + records::kFullDetail},
      {R"({"instanceName":"","instanceId":"id-a"})", "OK\nNo configurations were found.\n"},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, want] : cases) {
      e2e::FakeConfigAPI fresh;
      fresh.Answer(path(half, "getConfig"), {200, reply});
      auto r = RunOn(fresh, {half.word, "config", "show", "--cluster", "c", "--instance", "a&b"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, want);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(fresh.Lines(), Lines{"GET " + path(half, "getConfig") + "?cluster=c&instance=a%26b"});
    }
  }
}

// A byte that is not UTF-8, or a lone surrogate escape, in one text of a
// reply costs that character (shown as U+FFFD), never the records around it
// nor the service's refusal.
TEST_F(ConfigCommands, AnOddByteInOneTextHidesNoRecord) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  // One crn holds a raw byte that is not UTF-8, and one name holds an escaped lone surrogate. Each
  // becomes a single U+FFFD, and both rows still print.
  const std::string list = "[{\"instanceName\":\"inst-a\",\"crn\":\"crn:\xff\"}," +
                           std::string(R"({"instanceName":"inst-\ud800b","discoveredAgent":true}])");
  const std::string record = "{\"instanceName\":\"inst-\xfe\",\"instanceId\":\"id-a\"}";
  // The refusal's description also carries a byte that does not form UTF-8. Only that character is
  // replaced, and the message, code and incident ID still reach standard error.
  const std::string refusal =
      "{\"incidentID\":\"inc-8\",\"code\":\"E0404\",\"description\":\"No such \xc3 instance.\"}";
  for (const Half& half : kHalves) {
    e2e::FakeConfigAPI fresh;
    fresh.Answer(path(half, "getConfigs"), {200, list});
    fresh.Answer(path(half, "getConfig"), {200, record});
    auto r = RunOn(fresh, {half.word, "config", "list", "--cluster", "c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "Listing configurations...\n\nOK\n"
        "Instance name   Instance ID   CRN     Agent Namespace   Private Endpoint   Discovered Agent   \n"
        "inst-a                        crn:" +
            bad +
            "                     false              false   \n"
            "inst-" +
            bad + "b                                                 false              true   \n");
    EXPECT_EQ(r.err, "");

    auto show = RunOn(fresh, {half.word, "config", "show", "--cluster", "c", "--instance", "i"});
    EXPECT_EQ(show.status, 0) << show.err;
    // The record's absent fields are passed to Detail as "-". Only the name changes through
    // replacement.
    EXPECT_EQ(show.out, "OK\n" + records::Detail("inst-" + bad, "id-a", "-", "-", "false", "false"));
    EXPECT_EQ(show.err, "");

    // Answer replaces the earlier getConfig reply on the same server, so the next show run gets
    // the 404.
    fresh.Answer(path(half, "getConfig"), {404, refusal});
    auto refused = RunOn(fresh, {half.word, "config", "show", "--cluster", "c", "--instance", "i"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // A refusal prints its description with the code in parentheses, a blank line, then the
    // incident ID, all on standard error.
    EXPECT_EQ(refused.err, "FAILED\nNo such " + bad + " instance. (E0404)\n\nIncident ID: inc-8\n\n");
  }
}

// Reads are retried on a transient status, never on the service's refusal.
TEST_F(ConfigCommands, ReadsFailAfterTheirRetries) {
  const std::string refusal =
      R"({"incidentID":"inc-8","code":"E0404","description":"No such instance.","type":"General"})";
  for (const Half& half : kHalves) {
    e2e::FakeConfigAPI fresh;
    fresh.Answer(path(half, "getConfigs"), {503, "Service Unavailable", "text/plain"});
    fresh.Answer(path(half, "getConfig"), {404, refusal});
    auto list = RunOn(fresh, {half.word, "config", "ls", "--cluster", "c"});
    EXPECT_EQ(list.status, 1);
    // list prints its progress line before failing, while show prints nothing on standard output.
    EXPECT_EQ(list.out, "Listing configurations...\n\n");
    EXPECT_EQ(list.err, "FAILED\nError response from server. Status code: 503\n\n");
    auto show = RunOn(fresh, {half.word, "config", "show", "--cluster", "c", "--instance", "i"});
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(show.out, "");
    EXPECT_EQ(show.err, "FAILED\nNo such instance. (E0404)\n\nIncident ID: inc-8\n\n");
    const std::string getConfigs = "GET " + path(half, "getConfigs") + "?cluster=c";
    // The 503 shows up as three identical getConfigs requests, while the 404 getConfig appears
    // once. This is how the test tells a retried status from a refusal.
    EXPECT_EQ(fresh.Lines(), (Lines{getConfigs, getConfigs, getConfigs,
                                    "GET " + path(half, "getConfig") + "?cluster=c&instance=i"}));
  }
}

// NIMBRACLOUD_TRACE is "true" here, and the trace is searched for in standard error.
TEST_F(ConfigCommands, TheTraceNeverShowsTheKeyOrTheTokens) {
  auto r = RunWith(
      {"monitoring", "config", "create", "--cluster", "c", "--instance", "i", "--sysdig-access-key", kKey},
      {{"CKX_API_CS_ENDPOINT", api.URL()}, {"NIMBRACLOUD_TRACE", "true"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Creating configuration...\nOK\n");
  for (const std::string& line :
       {std::string(">>createConfig()\n"),
        std::string("serviceType=monitoring, cluster=c, ingestionKey=[PRIVATE DATA HIDDEN]  instance=i "
                    "privateEndpoint=false \n")}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
  // The request still carries the key; the Pragma header follows the trace variable.
  std::vector<e2e::SeenRequest> seen = api.Seen();
  ASSERT_EQ(seen.size(), 1u);
  // The body sent still holds the real key. It omits privateEndpoint, because the flag was not
  // given, even though the trace prints privateEndpoint=false.
  EXPECT_EQ(seen[0].body, R"({"cluster":"c","instance":"i","ingestionKey":")" + kKey + R"("})");
  EXPECT_TRUE(seen[0].Has("Pragma"));
}

// The environment map is empty, so RunWith adds only the proxy entries. The API address reaches
// the executable only through --host.
TEST_F(ConfigCommands, TheHostFlagNamesTheAPIWhenNothingElseDoes) {
  auto r = RunWith({"monitoring", "config", "enable", "public-endpoint", "--cluster", "c", "--instance", "i",
                    "-f", "--host", api.URL()},
                   {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "OK\n");
  // The body holds only cluster and instance.
  EXPECT_EQ(api.Lines(),
            Lines{"POST /global/v2/scrutor/monitoring/modifyConfig {\"cluster\":\"c\",\"instance\":\"i\"}"});
}

}  // namespace
