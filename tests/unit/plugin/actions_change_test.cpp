// The configuration commands that change a configuration: the questions they
// ask, what "yes", "no", the end of input and --force do, and what they print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/plugin/actions_fixture.h"

namespace {

using actionstest::Actions;
using actionstest::Args;
using actionstest::Calls;
using actionstest::Half;
using actionstest::join;
using actionstest::kHalves;
using actionstest::Outcome;
using actionstest::quoted;

// The commands that change a configuration, each with its question and the
// call it makes once the answer is yes.
struct Change {
  // The words after the half's word. The last word is what sentCall uses to tell the private
  // endpoint from the public one.
  Args command;
  std::string question;
  // Only the call's name. sentCall adds the quoted arguments, whose count differs per call.
  std::string call;  // after the service type
};

std::vector<Change> changes() {
  return {
      {{"config", "delete"},
       "When you run this command, the configuration for the service instance: i is deleted from cluster: c?",
       "DeleteConfig"},
      {{"config", "replace"},
       "When you run this command, the configuration for the service instance: i on cluster: c will be "
       "replaced?",
       "ReplaceConfig"},
      {{"config", "enable", "private-endpoint"},
       "Do you want to use the private endpoint for the service instance: i on cluster: c?",
       "EnableConfig"},
      {{"config", "enable", "public-endpoint"},
       "Do you want to use the public endpoint for the service instance: i on cluster: c?",
       "EnableConfig"},
  };
}

// Builds the expected recorded call. Delete sends cluster and instance. Replace also sends an
// empty new instance and an empty key, because these runs pass neither. Both enable commands share
// one call whose third argument is "true" only for private-endpoint, e.g. logging with
// public-endpoint gives EnableConfig("logging", "c", "i", "false").
std::string sentCall(const Change& c, const std::string& half) {
  if (c.call == "DeleteConfig") return "DeleteConfig" + quoted(half, {"c", "i"});
  if (c.call == "ReplaceConfig") return "ReplaceConfig" + quoted(half, {"c", "i", "", ""});
  bool isPrivate = c.command.back() == "private-endpoint";
  return "EnableConfig" + quoted(half, {"c", "i", isPrivate ? "true" : "false"});
}

TEST_F(Actions, ChangesAreSentOnlyAfterYesOrWithForce) {
  for (const Half& half : kHalves) {
    for (const Change& c : changes()) {
      // The cluster is passed as " c ", but the questions and the expected calls use "c". So each
      // run also checks that the cluster is trimmed before it is asked about and before it is
      // sent.
      Args base = join(join({half.word}, c.command), {"--cluster", " c ", "--instance", "i"});
      SCOPED_TRACE(testing::PrintToString(base));
      // Every question ends in the " [y/N]> " prompt. Whatever follows it in out is the echoed
      // answer.
      const std::string asked = c.question + " [y/N]> ";
      struct Answer {
        Args extra;
        std::string input;
        std::string out;
        bool sent;
      };
      // "y" and "YES" confirm, and the CR of "YES\r\n" is not echoed. "n" and empty input cancel.
      // A "y" with no line end also cancels because the read fails. With -f or --force nothing is
      // asked, so even a waiting "n" is never read.
      const Answer answers[] = {
          {{}, "y\n", asked + "y\nOK\n", true},
          {{}, "YES\r\n", asked + "YES\nOK\n", true},
          {{}, "n\n", asked + "n\n", false},
          {{}, "", asked, false},
          {{}, "y", asked, false},  // no line end: the read fails
          {{"-f"}, "", "OK\n", true},
          {{"--force"}, "n\n", "OK\n", true},
      };
      for (const Answer& a : answers) {
        // A fresh script per answer keeps the calls and hosts of the previous run out of these
        // checks.
        reset();
        Outcome r = run(join(base, a.extra), a.input);
        EXPECT_EQ(r.out, a.out) << a.input;
        if (a.sent) {
          EXPECT_EQ(r.status, 0);
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(script->calls, Calls{sentCall(c, half.word)});
        } else {
          // A cancel exits with 1, reports "Operation cancelled" on err and never reaches the API:
          // no call and no host are recorded.
          EXPECT_EQ(r.status, 1);
          EXPECT_EQ(r.err, "FAILED\nOperation cancelled\n\n");
          EXPECT_EQ(script->calls, Calls{});
          EXPECT_EQ(script->hosts, Calls{});
        }
      }
    }
  }
}

// Replace chooses its question from the flags. A new instance, with or without a key, asks about
// the new instance. A key alone asks about the key. Neither asks about the whole configuration.
TEST_F(Actions, ReplaceAsksAboutTheNewInstanceThenTheKeyThenTheWhole) {
  // The new instance " n " appears untrimmed in the question, hence the two spaces after
  // "instance:" and before "on".
  const std::string newInstance =
      "When you run this command, the configuration for the service instance: i will be replaced with the "
      "service instance:  n  on cluster: c?";
  const std::string key =
      "When you run this command, the configuration for the service instance: i on cluster: c will begin to "
      "use the new ingestion key provided?";
  const std::string whole =
      "When you run this command, the configuration for the service instance: i on cluster: c will be "
      "replaced?";
  for (const Half& half : kHalves) {
    struct Case {
      Args extra;
      std::string question;
      Args sent;  // new instance, key
    };
    // The new instance and the key are sent exactly as given, spaces kept, unlike cluster and
    // instance. An absent one is sent as an empty string.
    const Case cases[] = {
        {{"--new-instance", " n ", half.keyFlag, "k"}, newInstance, {" n ", "k"}},
        {{"--new-instance", " n "}, newInstance, {" n ", ""}},
        {{half.keyFlag, " k "}, key, {"", " k "}},
        {{}, whole, {"", ""}},
    };
    for (const Case& c : cases) {
      reset();
      Outcome r =
          run(join({half.word, "config", "replace", "--cluster", "c", "--instance", "i"}, c.extra), "y\n");
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.question + " [y/N]> y\nOK\n");
      EXPECT_EQ(script->calls, Calls{"ReplaceConfig" + quoted(half.word, join({"c", "i"}, c.sent))});

      // With -f the same arguments produce the same call with no question printed.
      reset();
      Outcome forced =
          run(join({half.word, "config", "replace", "--cluster", "c", "--instance", "i", "-f"}, c.extra));
      EXPECT_EQ(forced.out, "OK\n");
      EXPECT_EQ(script->calls, Calls{"ReplaceConfig" + quoted(half.word, join({"c", "i"}, c.sent))});
    }
  }
}

// With colours on, i and c get the same escape sequences around them, and so does the prompt's
// ">". The rest of the question stays plain.
TEST_F(Actions, QuestionNamesAreColouredAsEntityNames) {
  terminal::SetColorsEnabledForTest(true);
  Outcome r = run({"logging", "config", "delete", "--cluster", "c", "--instance", "i"}, "n\n");
  EXPECT_EQ(r.out,
            "When you run this command, the configuration for the service instance: \x1b[36;1mi\x1b[0m is "
            "deleted from cluster: \x1b[36;1mc\x1b[0m? [y/N]\x1b[36;1m>\x1b[0m n\n");
}

// A reply with an empty message prints only OK, whatever its level. Otherwise it prints a line of
// 14 spaces, then trimmed Message and Level rows padded to one column. An empty level shows as "-"
// and "\tinfo" shows as "info".
TEST_F(Actions, DeletePrintsTheReplyMessageAndLevelBeforeOK) {
  const std::pair<model::MessageResponse, std::string> cases[] = {
      {{"", "warning"}, "OK\n"},
      {{" Configuration removed ", ""},
       std::string(14, ' ') + "\n"
                              "Message:   Configuration removed   \n"
                              "Level:     -   \n"
                              "OK\n"},
      {{"Gone", "\tinfo"},
       std::string(14, ' ') + "\n"
                              "Message:   Gone   \n"
                              "Level:     info   \n"
                              "OK\n"},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, want] : cases) {
      reset();
      script->message = reply;
      // -f keeps the question out of out, so only the reply and OK remain.
      Outcome r = run({half.word, "config", "delete", "--cluster", "c", "--instance", "i", "-f"});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, want);
    }
  }
}

// With a console and the key flag given as "-", the command first reads the key with echo off,
// taking "k-1", and prints no prompt for it. The answer "y" is not echoed into out either. The key
// is sent as the last argument after an empty new instance.
TEST_F(Actions, AKeyFromAConsoleIsReadWithoutEchoBeforeTheQuestion) {
  testsupport::FakeInput in("k-1\ny\n", /*console=*/true);
  std::ostringstream out, err;
  plugin::CsPlugin p(std::make_unique<terminal::TerminalUI>(in, out, err),
                     testsupport::DepsWithFakeOperations(script));
  int status = p.Run(ctx, {"monitoring", "config", "replace", "--cluster", "c", "--instance", "i",
                           "--sysdig-access-key", "-"});
  EXPECT_EQ(status, 0) << err.str();
  // Only one of the two reads is hidden.
  EXPECT_EQ(in.HiddenReads(), 1);
  EXPECT_EQ(
      out.str(),
      "When you run this command, the configuration for the service instance: i on cluster: c will begin to "
      "use the new ingestion key provided? [y/N]> OK\n");
  EXPECT_EQ(script->calls, Calls{"ReplaceConfig" + quoted("monitoring", {"c", "i", "", "k-1"})});
}

}  // namespace
