/*
 * Tests three command-line helpers: display trimming of a value, reading a required string flag
 * inside a running command, and a yes/no confirmation prompt. withContext builds an App with one
 * command that takes a single --cluster flag. It runs the check as that command's action, so each
 * helper receives a real cli::Context. The usage-error test keeps the error returned inside the
 * action and inspects it after the run has finished.
 */
#include "plugin/commands/cliutils.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "cli/help.h"
#include "sdk/terminal/colors.h"
#include "support/fake_input.h"

namespace {

// Blanks are trimmed at both ends first and then tabs only at the front, so "\t x " becomes " x".
// An empty input shows as "-", a blank-only input becomes empty, and the tabs and control
// characters that remain are written as escape text.
TEST(GetDisplayParameter, BlanksAtBothEndsThenLeadingTabs) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "-"},
      {" \tx", "x"},
      {"\t x ", " x"},
      {"  ", ""},
      {"a b", "a b"},
      {"\t\tx\t", "x\\t"},
      // A reply's value is one line and steers no terminal.
      {" a\x1b[2J\r\nb ", "a\\x1b[2J\\r\\nb"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(cliutils::GetDisplayParameter(in), want) << '"' << in << '"';
}

// Runs a one-command application and hands its context to the check.
void withContext(std::vector<std::string> args, const std::function<base::Err(cli::Context&)>& check,
                 std::ostream* out = nullptr) {
  cli::App app;
  app.Name = "nimbracloud sv";
  app.Writer = out;
  cli::Command c;
  c.Name = "list";
  c.Description = "List.";
  c.Usage = "nimbracloud sv list --cluster CLUSTER";
  c.Flags = {std::make_shared<cli::StringFlag>("cluster", "The cluster.")};
  c.Action = check;
  app.Commands = {c};
  // Run expects the group and command names first, so callers pass only flags.
  args.insert(args.begin(), {"sv", "list"});
  base::Err err = app.Run(args);
  // A failure of the app itself, not of the helper under test, stops the test here.
  ASSERT_FALSE(err) << err.Message();
}

TEST(GetRequiredFlagString, TrimsAndAcceptsBlankOnlyValues) {
  // A blank-only value passes the parser, trims to empty and is still accepted, unlike the empty
  // value in the next test.
  for (auto [given, want] : {std::pair{"  c1  ", "c1"}, std::pair{"   ", ""}}) {
    withContext({"--cluster", given}, [want = std::string(want)](cli::Context& ctx) {
      auto r = cliutils::GetRequiredFlagString(ctx, "cluster", "cluster name or ID");
      EXPECT_TRUE(r.ok());
      if (r.ok()) {
        EXPECT_EQ(r.value(), want);
      }
      return base::Err();
    });
  }
}

// A missing flag and an explicit empty value fail with the same message, and both print the same
// page.
TEST(GetRequiredFlagString, MissingOrEmptyIsAUsageErrorThatPrintsTheCommandPage) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, std::vector<std::string>{"--cluster", ""}}) {
    std::ostringstream out;
    base::Err captured;
    withContext(
        args,
        [&captured](cli::Context& ctx) {
          captured = cliutils::GetRequiredFlagString(ctx, "cluster", "cluster name or ID").error();
          return base::Err();
        },
        &out);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured.Message(),
              "Incorrect usage. The '--cluster < cluster name or ID >' flag is required.");
    // The error must carry the UsageError type, whose Usage() writes the command's help page to
    // app.Writer and itself returns no error.
    const auto* usage = captured.As<cliutils::UsageError>();
    ASSERT_NE(usage, nullptr);
    // The printer still works after the run has left the command.
    EXPECT_FALSE(usage->Usage());
    EXPECT_EQ(out.str(),
              "NAME:\n        list - List.\n\nUSAGE:\n        nimbracloud sv list --cluster CLUSTER\n    \n"
              "PARAMETERS:\n    --cluster value  The cluster.\n\n");
  }
}

TEST(ConfirmOperation, OnlyYesGoesOn) {
  terminal::SetColorsEnabledForTest(false);
  // Only a line feed completes an answer, so "y" without one is refused like an empty answer or
  // end of input.
  const std::pair<const char*, bool> cases[] = {
      {"y\n", true}, {"YES\n", true}, {"n\n", false}, {"\n", false}, {"", false}, {"y", false},
  };
  for (const auto& [answer, goesOn] : cases) {
    testsupport::FakeInput in(answer);
    std::ostringstream out, err;
    terminal::TerminalUI ui(in, out, err);
    base::Err result = cliutils::ConfirmOperation(ui, "Delete it?");
    EXPECT_EQ(!result, goesOn) << '"' << answer << '"';
    if (!goesOn) {
      EXPECT_EQ(result.Message(), "Operation cancelled");
    }
    // The prompt must start the output for every answer, including when nothing can be read.
    EXPECT_EQ(out.str().rfind("Delete it? [y/N]> ", 0), 0u) << out.str();
  }
  terminal::ResetColorsForTest();
}

}  // namespace
