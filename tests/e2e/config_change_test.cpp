// The configuration commands that change a configuration, and the service's
// refusals, run as the host runs them: exact output, status and requests.
#include "e2e/config_run.h"

namespace {

using e2e::Args;
using e2e::ConfigCommands;
using e2e::Half;
using e2e::isUUID;
using e2e::join;
using e2e::kHalves;
using e2e::Lines;

// A change, its question, and the request it sends once confirmed.
struct Change {
  // The words after the half's own word, e.g. {"config", "delete"}; the runs below append
  // --cluster c --instance " i " and any answer flag to them.
  Args command;
  std::string question;
  // The last path segment, so path(half, operation) gives the URL the fake API records for this
  // change.
  std::string operation;
  // The exact JSON the fake API must record: the instance given as " i " appears trimmed to "i",
  // and privateEndpoint appears only for the command that sets it.
  std::string body;
};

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

// Every half, change and answer is tried, 2 × 4 × 5 = 40 runs, each against its own fake API so
// that Lines() holds that run's requests alone.
TEST_F(ConfigCommands, ChangesAreSentOnlyWhenConfirmedOrForced) {
  struct Answer {
    Args extra;
    std::string input;
    bool sent;
  };
  // Of the typed answers only "y" sends; "n" and an empty stdin, which gives no answer at all,
  // cancel; -f and --force send without asking, so their expected output holds no question.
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
        // An asked run's expected stdout is the question, " [y/N]> " and the input as given, e.g.
        // "...c? [y/N]> n\n"; with empty input the prompt ends without a newline.
        std::string asked = a.extra.empty() ? c.question + " [y/N]> " + a.input : "";
        if (a.sent) {
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.out, asked + "OK\n");
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, c.operation) + " " + c.body});
        } else {
          // A cancelled change exits 1 with the cancel message on stderr and sends no request.
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.out, asked);
          EXPECT_EQ(r.err, "FAILED\nOperation cancelled\n\n");
          EXPECT_EQ(fresh.Lines(), Lines{});
        }
      }
    }
  }
}

// Which of the three questions replace asks depends on its flags: --new-instance wins over the key
// flag, and with neither the general question is asked; the body gains ingestionKey and
// newInstance only when those flags are given.
TEST_F(ConfigCommands, ReplaceAsksAboutTheNewInstanceThenTheKeyThenTheWhole) {
  const std::string prefix = "When you run this command, the configuration for the service instance: i ";
  for (const Half& half : kHalves) {
    struct Case {
      Args extra;
      std::string question;
      std::string body;
    };
    const Case cases[] = {
        {{"--new-instance", "n", half.keyFlag, e2e::kKey},
         prefix + "will be replaced with the service instance: n on cluster: c?",
         R"({"cluster":"c","instance":"i","ingestionKey":")" + e2e::kKey + R"(","newInstance":"n"})"},
        {{half.keyFlag, e2e::kKey},
         prefix + "on cluster: c will begin to use the new ingestion key provided?",
         R"({"cluster":"c","instance":"i","ingestionKey":")" + e2e::kKey + R"("})"},
        {{}, prefix + "on cluster: c will be replaced?", R"({"cluster":"c","instance":"i"})"},
    };
    for (const Case& c : cases) {
      e2e::FakeConfigAPI fresh;
      // "yes\n" is fed as the answer, so the whole word confirms as well as "y".
      auto r =
          RunOn(fresh, join({half.word, "config", "replace", "--cluster", "c", "--instance", "i"}, c.extra),
                "yes\n");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.question + " [y/N]> yes\nOK\n");
      EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, "modifyConfig") + " " + c.body});
    }
  }
}

// An empty message gives a bare OK; otherwise a 14-space line, then Message and Level rows, each
// value followed by three spaces, come before OK. The message is shown trimmed (" Configuration
// removed " becomes "Configuration removed") and an empty level shows as "-".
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
      // The removeConfig reply is set per case; -f below skips the question, so stdout holds only
      // this rendering.
      fresh.Answer(path(half, "removeConfig"), {200, reply});
      auto r = RunOn(fresh, {half.word, "config", "delete", "--cluster", "c", "--instance", "i", "-f"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, want);
      EXPECT_EQ(r.err, "");
    }
  }
}

// A JSON refusal prints its description with the code in brackets, a blank line, the recoveryCLI
// line when present, then the incident ID; a body without those fields, as the HTML 500 here,
// falls back to the status code. The progress line stays on stdout.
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

// The test relies on nothing listening on loopback port 9, so the connection fails; the incident
// is a request ID made by the run, so only its form is checked.
TEST_F(ConfigCommands, ARefusedConnectionNamesTheIncident) {
  for (const Half& half : kHalves) {
    auto r = RunWith({half.word, "config", "delete", "--cluster", "c", "--instance", "i", "-f"},
                     {{"CKX_API_CS_ENDPOINT", "http://127.0.0.1:9"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string head = "FAILED\nRequest failed to complete:\n";
    const std::string incident = "\n\nIncident ID: ";
    // rfind with position 0 can only match at the start, so this asserts that stderr begins with
    // the head.
    ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    size_t at = r.err.rfind(incident);
    ASSERT_NE(at, std::string::npos) << r.err;
    // 36 characters is the only length isUUID accepts; what follows the ID must be exactly the
    // closing blank line.
    EXPECT_TRUE(isUUID(r.err.substr(at + incident.size(), 36))) << r.err;
    EXPECT_EQ(r.err.substr(at + incident.size() + 36), "\n\n");
    EXPECT_EQ(r.err.find("OK"), std::string::npos);
  }
}

}  // namespace
