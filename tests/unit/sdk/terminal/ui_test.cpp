/*
 * Checks TerminalUI's routing and helpers over FakeInput and two ostringstreams: status messages
 * go to out or, when switched, to err, while the writer and tables always stay on out. Ask,
 * AskForPassword, Confirm and SelectOne are checked for their hints, how many answers they read,
 * and what they return on empty or ended input.
 */
#include "sdk/terminal/ui.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/colors.h"
#include "support/fake_input.h"

namespace {

using testsupport::FakeInput;

class UITest : public ::testing::Test {
 protected:
  void SetUp() override { terminal::SetColorsEnabledForTest(false); }
  void TearDown() override { terminal::ResetColorsForTest(); }

  // Returns the UI by value, bound to the fixture's streams and the given input.
  terminal::TerminalUI ui(FakeInput& in) { return terminal::TerminalUI(in, out, err); }

  std::ostringstream out, err;
};

// Say, Warn and Ok each write their text and a line feed to out, while Failed writes FAILED, the
// reason and a blank line to err.
TEST_F(UITest, OutputOperations) {
  FakeInput in("");
  terminal::TerminalUI u = ui(in);
  u.Say("100% done");
  u.Warn("careful");
  u.Ok();
  u.Failed("it broke");
  EXPECT_EQ(out.str(), "100% done\ncareful\nOK\n");
  EXPECT_EQ(err.str(), "FAILED\nit broke\n\n");
  EXPECT_EQ(&u.Writer(), &out);
}

// The switch moves only Say, Warn and Ok to err; the writer and a table keep printing to out, and
// switching back restores out for messages.
TEST_F(UITest, MessagesCanBeSentToTheErrorStreamAndBack) {
  FakeInput in("");
  terminal::TerminalUI u = ui(in);
  u.SetMessagesToErrorStream(true);
  u.Say("progress");
  u.Warn("careful");
  u.Ok();
  u.Writer() << "data\n";
  u.Table({"A"})->Print();
  u.SetMessagesToErrorStream(false);
  u.Say("back");
  EXPECT_EQ(err.str(), "progress\ncareful\nOK\n");
  EXPECT_EQ(out.str(), "data\nA   \nback\n");
  EXPECT_EQ(&u.Reader(), &in);
}

// Ask shows no default hint, trims the answer, and reads one line only; an empty answer gives an
// empty string and ended input gives the read error.
TEST_F(UITest, AskShowsNoHintAndStopsAtTheFirstAnswer) {
  FakeInput in("  Jo Doe \nrest\n");
  base::Result<std::string> r = ui(in).Ask("Name");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), "Jo Doe");
  EXPECT_EQ(out.str(), "Name> Jo Doe\n");

  FakeInput empty("\n");
  EXPECT_EQ(ui(empty).Ask("Name").value_or("x"), "");
  FakeInput ended("");
  EXPECT_EQ(ui(ended).Ask("Name").error().Message(), "Could not read from input: EOF");
}

// On a console the password is read hidden once, and the prompt ends the line itself since nothing
// was echoed.
TEST_F(UITest, AskForPasswordReadsWithoutEchoOnAConsole) {
  FakeInput in("s3cret\n", /*console=*/true);
  base::Result<std::string> r = ui(in).AskForPassword("Password");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), "s3cret");
  EXPECT_EQ(in.HiddenReads(), 1);
  EXPECT_EQ(out.str(), "Password> \n");
}

// Confirm and ConfirmWithDefault show no [y/n] hint and ask once, so "maybe" fails with
// ErrNotYesNo instead of asking again, and the "yes" after it is never read.
TEST_F(UITest, ConfirmAsksOnceWithoutHint) {
  struct Case {
    std::string input;
    bool byDefault;
    bool want;
    const base::Err* verdict;  // null: no error
  } cases[] = {
      {"yes\n", false, true, nullptr},
      {"\n", false, false, nullptr},
      {"\n", true, true, nullptr},
      {"NO\n", true, false, nullptr},
      {"maybe\nyes\n", false, false, &terminal::ErrNotYesNo()},
  };
  for (const auto& c : cases) {
    FakeInput in(c.input);
    out.str("");
    terminal::TerminalUI u = ui(in);
    base::Result<bool> r = c.byDefault ? u.ConfirmWithDefault(true, "Go on?") : u.Confirm("Go on?");
    if (c.verdict) {
      EXPECT_TRUE(r.error().Is(*c.verdict)) << c.input;
    } else {
      ASSERT_TRUE(r.ok()) << c.input;
      EXPECT_EQ(r.value(), c.want) << c.input;
    }
    EXPECT_EQ(out.str().substr(0, 8), "Go on?> ") << c.input;
  }
}

// SelectOne returns the 0-based position, so "2" gives 1; an empty answer gives -1, and unusable
// answers are asked again until one fits.
TEST_F(UITest, SelectOneGivesThePositionOfTheChoice) {
  const std::vector<std::string> choices = {"nb-eu", "nb-south", "jp-tok"};
  struct Case {
    std::string input;
    int want;
  } cases[] = {
      {"2\n", 1}, {"\n", -1}, {"7\nx\n3\n", 2},  // asks again until the answer is usable
  };
  for (const auto& c : cases) {
    FakeInput in(c.input);
    base::Result<int> r = ui(in).SelectOne(choices, "Region");
    ASSERT_TRUE(r.ok()) << c.input;
    EXPECT_EQ(r.value(), c.want) << c.input;
  }
  FakeInput ended("");
  out.str("");
  EXPECT_FALSE(ui(ended).SelectOne(choices, "Region").ok());
  // Even with nothing chosen the question shows no hint, ending "Enter a number> ".
  EXPECT_EQ(out.str(), "Region\n1. nb-eu\n2. nb-south\n3. jp-tok\nEnter a number> ");
}

// Prompt and ChoicesPrompt read from the UI's input in turn, so the second prompt gets the line
// after "3"; the table prints to out and nothing reaches err.
TEST_F(UITest, PromptsAndTablesUseTheUIStreams) {
  FakeInput in("3\n2\n");
  terminal::TerminalUI u = ui(in);
  int count = 0;
  EXPECT_FALSE(u.Prompt("Count", {}).Resolve(count));
  EXPECT_EQ(count, 3);
  std::string pick;
  EXPECT_FALSE(u.ChoicesPrompt("Pick", {"a", "b"}, {}).Resolve(pick));
  EXPECT_EQ(pick, "b");

  out.str("");
  std::unique_ptr<terminal::Table> t = u.Table({"Name", "ID"});
  t->Add({"a", "1"});
  t->Print();
  EXPECT_EQ(out.str(), "Name   ID   \na      1   \n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
