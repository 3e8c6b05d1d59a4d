// The configuration commands as the host runs them: the real executable, a
// logged-in host file and a loopback configuration API. Every case checks
// the exact terminal output, the exit status and the requests the API saw.
#include <algorithm>
#include <cctype>

#include "base/base64.h"
#include "e2e/fake_config_api.h"
#include "e2e/plugin_run.h"

namespace {

using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

// One of the two command halves: word is the first argument that picks it, keyFlag the flag that
// takes its key.
struct Half {
  const char* word;
  const char* keyFlag;
};
// Tests loop over both entries, so each case runs once for logging and once for monitoring.
constexpr Half kHalves[] = {{"logging", "--logdna-ingestion-key"}, {"monitoring", "--sysdig-access-key"}};

// Takes a by value, appends b and returns it, so join({"logging"}, {"config"}) gives {"logging",
// "config"} and leaves the caller's lists untouched.
Args join(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Base64url without padding, as JWT segments use: the standard alphabet's + and / become - and _,
// and everything from the first '=' is cut, e.g. "a" encodes to "YQ==" and is returned as "YQ".
std::string base64URL(const std::string& text) {
  std::string s = base64::StdEncode(text);
  std::replace(s.begin(), s.end(), '+', '-');
  std::replace(s.begin(), s.end(), '/', '_');
  s.erase(std::find(s.begin(), s.end(), '='), s.end());
  return s;
}

// A bearer token that expires in 2100, so no run refreshes it.
const std::string kToken = "Bearer " + base64URL(R"({"alg":"none","typ":"JWT"})") + "." +
                           base64URL(R"({"iam_id":"IBMid-1","exp":4102444800,"iat":1700000000})") + ".c2ln";

// Accepts only the 8-4-4-4-12 form: 36 characters, '-' at 8, 13, 18 and 23 and hex digits of
// either case elsewhere; version and variant digits are not checked.
bool isUUID(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast keeps a negative char out of isxdigit, whose argument must fit in unsigned char.
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

class ConfigCommands : public e2e::PluginRun {
 protected:
  // Each test starts from a logged-in host file whose values the header test reads back: the
  // unexpired kToken, refresh-1, account acc-guid-1, region us-south and locale en_US.
  void SetUp() override {
    testsupport::WriteFile(home.Join(".nimbracloud/config.json"),
                           R"({"IAMToken": ")" + kToken + R"(", "IAMRefreshToken": "refresh-1",)" +
                               R"( "Account": {"GUID": "acc-guid-1", "Name": "Team"},)" +
                               R"( "Region": "us-south", "RegionID": "us-south", "Locale": "en_US"})");
  }

  // A run with these environment entries. The built-in service addresses
  // are HTTPS; a proxy where nothing listens keeps a run that misses its
  // loopback API from ever leaving the machine.
  testsupport::ProcessResult RunWith(const Args& args, std::map<std::string, std::optional<std::string>> env,
                                     const std::string& input = "") {
    // Assigned after the caller's entries are in the map, so these two override any proxy a test
    // passes.
    env["https_proxy"] = env["HTTPS_PROXY"] = "http://127.0.0.1:9";
    testsupport::RunOptions o = WithEnv(std::move(env));
    // Fed to the run's standard input; empty by default, which the confirmation tests expect to
    // cancel a change.
    o.stdinText = input;
    return Run(args, o);
  }

  // A run whose configuration API is `server`.
  testsupport::ProcessResult RunOn(e2e::FakeConfigAPI& server, const Args& args,
                                   const std::string& input = "") {
    // Only the API address is set; the credentials and settings come from the host file written in
    // SetUp.
    return RunWith(args, {{"CKX_API_CS_ENDPOINT", server.URL()}}, input);
  }

  // The command's help page, as a usage error prints it.
  std::string page(const Args& command) {
    // -h is expected to exit 0 and print the page on stdout; TheMonitoringHalfRejectsTheLogDNAKey
    // compares a usage error's stdout against it.
    auto r = Run(join(command, {"-h"}));
    EXPECT_EQ(r.status, 0);
    return r.out;
  }

  // e.g. path(kHalves[1], "getConfigs") is "/global/v2/scrutor/monitoring/getConfigs"; both halves
  // share the prefix.
  static std::string path(const Half& half, const std::string& operation) {
    return std::string("/global/v2/scrutor/") + half.word + "/" + operation;
  }

  // The fixture's own fake API, for tests with one run; looping tests make a fresh one per run so
  // Lines() holds only that run's requests.
  e2e::FakeConfigAPI api;
};

// One list run shows the headers a request carries, taken from the host file and from the run
// itself.
TEST_F(ConfigCommands, EveryRequestCarriesTheUsersCredentialsAndSettings) {
  auto r = RunOn(api, {"logging", "config", "list", "--cluster", "c"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<e2e::SeenRequest> seen = api.Seen();
  ASSERT_EQ(seen.size(), 1u);
  const e2e::SeenRequest& q = seen[0];
  // The stored value already holds its Bearer prefix and is sent as it stands.
  EXPECT_EQ(q.Header("Authorization"), kToken);
  EXPECT_EQ(q.Header("X-Auth-Refresh-Token"), "refresh-1");
  EXPECT_EQ(q.Header("X-Auth-Resource-Account"), "acc-guid-1");
  EXPECT_EQ(q.Header("X-Region"), "us-south");
  EXPECT_EQ(q.Header("Accept-Language"), "en_US");
  EXPECT_EQ(q.Header("Accept"), "application/json");
  EXPECT_EQ(q.Header("Content-Type"), "application/json");
  // A request ID made by the run, checked by form only.
  EXPECT_TRUE(isUUID(q.Header("X-Request-Id"))) << q.Header("X-Request-Id");
  EXPECT_FALSE(q.Has("Pragma"));
  // The token was fresh: the host file is left as it was.
  EXPECT_NE(testsupport::ReadFile(home.Join(".nimbracloud/config.json")).find("refresh-1"),
            std::string::npos);
}

// Cluster and instance are trimmed (" c " becomes "c"), the key is sent as given with its spaces,
// under ingestionKey for both halves' flags, and privateEndpoint appears only with
// --private-endpoint.
TEST_F(ConfigCommands, CreateSendsTheKeyAndTheEndpointSwitchOnlyWhenGiven) {
  struct Case {
    Args flags;
    bool withKey;
    std::string body;
  };
  const Case cases[] = {
      {{"--cluster", " c ", "--instance", " i "}, false, R"({"cluster":"c","instance":"i"})"},
      {{"--cluster", "c", "--instance", "i", "--private-endpoint"},
       true,
       R"({"cluster":"c","instance":"i","ingestionKey":" k ","privateEndpoint":true})"},
  };
  for (const Half& half : kHalves) {
    for (const Case& c : cases) {
      e2e::FakeConfigAPI fresh;
      Args args = join({half.word, "config", "create"}, c.flags);
      // The key flag goes last, after --private-endpoint in the second case.
      if (c.withKey) args = join(args, {half.keyFlag, " k "});
      auto r = RunOn(fresh, args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Creating configuration...\nOK\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, "createConfig") + " " + c.body});
    }
  }
}

// A usage error exits 2, names the flag with a single dash, prints the command's help page on
// stdout and sends nothing.
TEST_F(ConfigCommands, TheMonitoringHalfRejectsTheLogDNAKey) {
  Args create = {"monitoring", "config", "create"};
  auto r = RunOn(api, join(create, {"--cluster", "c", "--instance", "i", "--logdna-ingestion-key", "k"}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "FAILED\nflag provided but not defined: -logdna-ingestion-key\n\n");
  EXPECT_EQ(r.out, page(create));
  EXPECT_EQ(api.Lines(), Lines{});
}

// Unlike create, discover keeps the instance's spaces (" i " is sent as " i ") and leaves instance
// out of the body when it is not given.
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

// A full record with fields the output does not show (namespace, agentKey, daemonsetName, extra)
// and an instance name padded with spaces.
const std::string kConfigA =
    R"({"namespace":"ibm-observe","instanceName":"  inst-a ","instanceId":"id-a","crn":"crn:a",)"
    R"("agentKey":"ak","daemonsetName":"ds","agentNamespace":"ns-a","privateEndpoint":true,)"
    R"("discoveredAgent":false,"extra":1})";
// A record with most fields missing, to show how absent values print.
const std::string kConfigB = R"({"instanceName":"inst-b","discoveredAgent":true})";

// The single-record view: a 23-space line, then each label padded to 20 characters, the value and
// three spaces; the instance name "  inst-a " is shown trimmed.
const std::string kDetailA = std::string(23, ' ') +
                             "\n"
                             "Instance name:      inst-a   \n"
                             "Instance ID:        id-a   \n"
                             "CRN:                crn:a   \n"
                             "Agent Namespace:    ns-a   \n"
                             "Private Endpoint:   true   \n"
                             "Discovered Agent:   false   \n";
// Missing strings print as "-" and a missing privateEndpoint as false.
const std::string kDetailB = std::string(23, ' ') +
                             "\n"
                             "Instance name:      inst-b   \n"
                             "Instance ID:        -   \n"
                             "CRN:                -   \n"
                             "Agent Namespace:    -   \n"
                             "Private Endpoint:   false   \n"
                             "Discovered Agent:   true   \n";

// [] and null both give the nothing-found text, one record gives the detail view, two give a
// table. Each table column is as wide as its widest cell plus three spaces, e.g. CRN: 5 for
// "crn:a" + 3 = 8; the instance name keeps its leading spaces here, and missing values print blank
// rather than "-".
TEST_F(ConfigCommands, ListShowsNothingFoundOneRecordOrAColumnTable) {
  const std::string progress = "Listing configurations...\n\nOK\n";
  const std::pair<std::string, std::string> cases[] = {
      {"[]", progress + "No configurations were found.\n"},
      {"null", progress + "No configurations were found.\n"},
      {"[" + kConfigB + "]", progress + kDetailB},
      {"[" + kConfigA + "," + kConfigB + "]",
       progress +
           "Instance name   Instance ID   CRN     Agent Namespace   Private Endpoint   Discovered Agent   \n"
           "  inst-a        id-a          crn:a   ns-a              true               false   \n"
           "inst-b                                                  false              true   \n"},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, want] : cases) {
      // ls must give the same output and request as list.
      for (const char* verb : {"list", "ls"}) {
        e2e::FakeConfigAPI fresh;
        fresh.Answer(path(half, "getConfigs"), {200, reply});
        auto r = RunOn(fresh, {half.word, "config", verb, "--cluster", "my cluster/1"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, want) << reply;
        EXPECT_EQ(r.err, "");
        // The cluster is query-encoded: the space becomes + and the slash %2F.
        EXPECT_EQ(fresh.Lines(), Lines{"GET " + path(half, "getConfigs") + "?cluster=my+cluster%2F1"});
      }
    }
  }
}

// A record whose instanceName is empty counts as not found even with an instanceId; show prints OK
// with no progress line first, and the & in the instance is sent as %26.
TEST_F(ConfigCommands, ShowPrintsTheRecordOrNothingFound) {
  const std::pair<std::string, std::string> cases[] = {
      {kConfigA, "OK\n" + kDetailA},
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

// A change, its question, and the request it sends once confirmed.
struct Change {
  Args command;
  std::string question;
  std::string operation;
  std::string body;
};

// The instance is passed as " i " below but appears trimmed in both the question and the body.
const Change kChanges[] = {
    {{"config", "delete"},
     "When you run this command, the configuration for the service instance: i is deleted from cluster: c?",
     "removeConfig",
     R"({"cluster":"c","instance":"i"})"},
    {{"config", "replace"},
     "When you run this command, the configuration for the service instance: i on cluster: c will be "
     "replaced?",
     "modifyConfig",
     R"({"cluster":"c","instance":"i"})"},
    {{"config", "enable", "private-endpoint"},
     "Do you want to use the private endpoint for the service instance: i on cluster: c?",
     "modifyConfig",
     R"({"cluster":"c","instance":"i","privateEndpoint":true})"},
    {{"config", "enable", "public-endpoint"},
     "Do you want to use the public endpoint for the service instance: i on cluster: c?",
     "modifyConfig",
     R"({"cluster":"c","instance":"i"})"},
};

// 2 halves × 4 changes × 5 answers = 40 runs, each against a fresh fake API.
TEST_F(ConfigCommands, ChangesAreSentOnlyWhenConfirmedOrForced) {
  struct Answer {
    Args extra;
    std::string input;
    bool sent;
  };
  // Only a typed "y" sends; "n" or an empty stdin cancels; -f and --force send without printing
  // the question.
  const Answer answers[] = {
      {{}, "y\n", true}, {{}, "n\n", false}, {{}, "", false}, {{"-f"}, "", true}, {{"--force"}, "", true},
  };
  for (const Half& half : kHalves) {
    for (const Change& c : kChanges) {
      for (const Answer& a : answers) {
        e2e::FakeConfigAPI fresh;
        Args args =
            join(join(join({half.word}, c.command), {"--cluster", "c", "--instance", " i "}), a.extra);
        SCOPED_TRACE(testing::PrintToString(args) + " answered " + testing::PrintToString(a.input));
        auto r = RunOn(fresh, args, a.input);
        // Asked runs print the question, " [y/N]> " and the input text, e.g. "...c? [y/N]>
        // y\nOK\n" when sent; forced runs print only OK.
        std::string asked = a.extra.empty() ? c.question + " [y/N]> " + a.input : "";
        if (a.sent) {
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.out, asked + "OK\n");
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, c.operation) + " " + c.body});
        } else {
          // A cancel exits 1 with "Operation cancelled" on stderr and makes no request.
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.out, asked);
          EXPECT_EQ(r.err, "FAILED\nOperation cancelled\n\n");
          EXPECT_EQ(fresh.Lines(), Lines{});
        }
      }
    }
  }
}

// The question depends on the flags: --new-instance takes precedence over the key flag, and with
// neither the general replace question is asked.
TEST_F(ConfigCommands, ReplaceAsksAboutTheNewInstanceThenTheKeyThenTheWhole) {
  const std::string prefix = "When you run this command, the configuration for the service instance: i ";
  for (const Half& half : kHalves) {
    struct Case {
      Args extra;
      std::string question;
      std::string body;
    };
    const Case cases[] = {
        {{"--new-instance", "n", half.keyFlag, "k"},
         prefix + "will be replaced with the service instance: n on cluster: c?",
         R"({"cluster":"c","instance":"i","ingestionKey":"k","newInstance":"n"})"},
        {{half.keyFlag, "k"},
         prefix + "on cluster: c will begin to use the new ingestion key provided?",
         R"({"cluster":"c","instance":"i","ingestionKey":"k"})"},
        {{}, prefix + "on cluster: c will be replaced?", R"({"cluster":"c","instance":"i"})"},
    };
    for (const Case& c : cases) {
      e2e::FakeConfigAPI fresh;
      auto r =
          RunOn(fresh, join({half.word, "config", "replace", "--cluster", "c", "--instance", "i"}, c.extra),
                "yes\n");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.question + " [y/N]> yes\nOK\n");
      EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, "modifyConfig") + " " + c.body});
    }
  }
}

// An empty message gives a bare OK. Otherwise a 14-space line, then Message and Level rows with
// the values trimmed and followed by three spaces; an empty level prints "-".
TEST_F(ConfigCommands, DeletePrintsTheServicesMessageBeforeOK) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"message":"","level":"info"})", "OK\n"},
      {R"({"message":" Configuration removed ","level":""})",
       std::string(14, ' ') + "\nMessage:   Configuration removed   \nLevel:     -   \nOK\n"},
      {R"({"message":"Gone","level":"warning"})",
       std::string(14, ' ') + "\nMessage:   Gone   \nLevel:     warning   \nOK\n"},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, want] : cases) {
      e2e::FakeConfigAPI fresh;
      fresh.Answer(path(half, "removeConfig"), {200, reply});
      auto r = RunOn(fresh, {half.word, "config", "delete", "--cluster", "c", "--instance", "i", "-f"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, want);
      EXPECT_EQ(r.err, "");
    }
  }
}

// A JSON refusal prints "description (code)", a blank line, the recoveryCLI line if present and
// the incident ID; the HTML 500 has none of those fields, so only its status code is reported.
TEST_F(ConfigCommands, ServiceRefusalsArePrintedAfterFailed) {
  const std::string refusal =
      R"({"incidentID":"inc-7","code":"E0042","description":"The cluster was not found.","type":"General")";
  const std::pair<e2e::Reply, std::string> cases[] = {
      {{404, refusal + R"(,"recoveryCLI":"Run 'nimbracloud ks clusters' to list your clusters."})"},
       "The cluster was not found. (E0042)\n\nRun 'nimbracloud ks clusters' to list your clusters.\n"
       "Incident ID: inc-7"},
      {{409, refusal + "}"}, "The cluster was not found. (E0042)\n\nIncident ID: inc-7"},
      {{500, "<html><body>Internal error</body></html>", "text/html"},
       "Error response from server. Status code: 500"},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, text] : cases) {
      e2e::FakeConfigAPI fresh;
      fresh.Answer(path(half, "createConfig"), reply);
      auto r = RunOn(fresh, {half.word, "config", "create", "--cluster", "c", "--instance", "i"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "Creating configuration...\n");
      EXPECT_EQ(r.err, "FAILED\n" + text + "\n\n");
      // A writing request is sent once.
      EXPECT_EQ(fresh.Lines().size(), 1u);
    }
  }
}

// Reads are retried on a transient status, never on the service's refusal.
TEST_F(ConfigCommands, ReadsFailAfterTheirRetries) {
  // The show refusal carries no recoveryCLI, so no recovery line is printed for it.
  const std::string refusal =
      R"({"incidentID":"inc-8","code":"E0404","description":"No such instance.","type":"General"})";
  for (const Half& half : kHalves) {
    e2e::FakeConfigAPI fresh;
    // A 503 on the list path and a 404 on the single-record path, both on one fake, so the order
    // of both runs' requests is checked together.
    fresh.Answer(path(half, "getConfigs"), {503, "Service Unavailable", "text/plain"});
    fresh.Answer(path(half, "getConfig"), {404, refusal});
    auto list = RunOn(fresh, {half.word, "config", "ls", "--cluster", "c"});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.out, "Listing configurations...\n\n");
    EXPECT_EQ(list.err, "FAILED\nError response from server. Status code: 503\n\n");
    auto show = RunOn(fresh, {half.word, "config", "show", "--cluster", "c", "--instance", "i"});
    EXPECT_EQ(show.status, 1);
    // show prints no progress line, so stdout stays empty on failure.
    EXPECT_EQ(show.out, "");
    EXPECT_EQ(show.err, "FAILED\nNo such instance. (E0404)\n\nIncident ID: inc-8\n\n");
    const std::string getConfigs = "GET " + path(half, "getConfigs") + "?cluster=c";
    // The 503 list was tried three times in all, the 404 show once.
    EXPECT_EQ(fresh.Lines(), (Lines{getConfigs, getConfigs, getConfigs,
                                    "GET " + path(half, "getConfig") + "?cluster=c&instance=i"}));
  }
}

TEST_F(ConfigCommands, ARefusedConnectionNamesTheIncident) {
  for (const Half& half : kHalves) {
    // The test relies on nothing listening on loopback port 9, so the connection fails before any
    // HTTP exchange.
    auto r = RunWith({half.word, "config", "delete", "--cluster", "c", "--instance", "i", "-f"},
                     {{"CKX_API_CS_ENDPOINT", "http://127.0.0.1:9"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string head = "FAILED\nRequest failed to complete:\n";
    const std::string incident = "\n\nIncident ID: ";
    // rfind at position 0 is a starts-with check.
    ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    size_t at = r.err.rfind(incident);
    ASSERT_NE(at, std::string::npos) << r.err;
    // 36 characters is the only length isUUID accepts; after the ID only the closing blank line
    // may follow.
    EXPECT_TRUE(isUUID(r.err.substr(at + incident.size(), 36))) << r.err;
    EXPECT_EQ(r.err.substr(at + incident.size() + 36), "\n\n");
    // No OK may appear anywhere on stderr after the failure.
    EXPECT_EQ(r.err.find("OK"), std::string::npos);
  }
}

TEST_F(ConfigCommands, TheTraceNeverShowsTheKeyOrTheTokens) {
  // NIMBRACLOUD_TRACE=true turns on the trace on stderr; the access key is a distinctive value so
  // that a leak can be searched for.
  auto r = RunWith({"monitoring", "config", "create", "--cluster", "c", "--instance", "i",
                    "--sysdig-access-key", "s3cr3t-key"},
                   {{"CKX_API_CS_ENDPOINT", api.URL()}, {"NIMBRACLOUD_TRACE", "true"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Creating configuration...\nOK\n");
  for (const std::string& line :
       {std::string(">>createConfig()\n"),
        std::string("serviceType=monitoring, cluster=c, ingestionKey=[PRIVATE DATA HIDDEN]  instance=i "
                    "privateEndpoint=false \n")}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
  // kToken.substr(7) drops "Bearer " (7 characters), so the token itself is searched for wherever
  // it might appear.
  for (const std::string& secret : {std::string("s3cr3t-key"), kToken.substr(7), std::string("refresh-1")}) {
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
  // The request still carries the key; the Pragma header follows the trace variable.
  std::vector<e2e::SeenRequest> seen = api.Seen();
  ASSERT_EQ(seen.size(), 1u);
  // The key is sent as given in the body; privateEndpoint is absent because its flag was not
  // given.
  EXPECT_EQ(seen[0].body, R"({"cluster":"c","instance":"i","ingestionKey":"s3cr3t-key"})");
  EXPECT_TRUE(seen[0].Has("Pragma"));
}

// No CKX_API_CS_ENDPOINT is passed, so --host alone supplies the API address; the path keeps the
// /global/v2/scrutor prefix.
TEST_F(ConfigCommands, TheHostFlagNamesTheAPIWhenNothingElseDoes) {
  auto r = RunWith({"monitoring", "config", "enable", "public-endpoint", "--cluster", "c", "--instance", "i",
                    "-f", "--host", api.URL()},
                   {});
  EXPECT_EQ(r.status, 0) << r.err;
  // A forced enable prints only OK, with no progress line before it.
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_EQ(api.Lines(),
            Lines{"POST /global/v2/scrutor/monitoring/modifyConfig {\"cluster\":\"c\",\"instance\":\"i\"}"});
}

}  // namespace
