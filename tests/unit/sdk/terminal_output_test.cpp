/*
 * Checks how terminal::TerminalUI sends Failed, Say, Warn and Ok to its two streams, and how each
 * colour function wraps text in an escape sequence only while colours are on. Each test sets the
 * colour switch itself, and TearDown resets it so a forced value cannot leak into later tests.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/colors.h"
#include "sdk/terminal/ui.h"

namespace {

class TerminalOutput : public ::testing::Test {
 protected:
  void TearDown() override { terminal::ResetColorsForTest(); }
  std::ostringstream out, err;
  terminal::TerminalUI ui{out, err};
};

TEST_F(TerminalOutput, FailedWritesThreeLinesToTheErrorStreamOnly) {
  terminal::SetColorsEnabledForTest(false);
  ui.Failed("boom 100%");
  // Failed writes the heading, the message and a blank line, all to the error stream; the '%' in
  // the message comes out as written rather than being read as a format.
  EXPECT_EQ(err.str(), "FAILED\nboom 100%\n\n");
  EXPECT_EQ(out.str(), "");
}

TEST_F(TerminalOutput, SayWarnOkOnTheOutputStream) {
  terminal::SetColorsEnabledForTest(true);
  ui.Say("50% done");
  ui.Warn("careful");
  ui.Ok();
  EXPECT_EQ(out.str(), "50% done\n\x1b[35;1mcareful\x1b[0m\n\x1b[32;1mOK\x1b[0m\n");
  EXPECT_EQ(&ui.Writer(), &out);
}

TEST_F(TerminalOutput, ColourFunctionsFollowTheDecision) {
  const std::pair<std::string (*)(std::string_view), const char*> fns[] = {
      {terminal::HeaderColor, "1"},          {terminal::CommandColor, "33;1"},
      {terminal::AdvisoryColor, "33;1"},     {terminal::FailureColor, "31;1"},
      {terminal::SuccessColor, "32;1"},      {terminal::EntityNameColor, "36;1"},
      {terminal::PromptColor, "36;1"},       {terminal::TableContentHeaderColor, "36;1"},
      {terminal::WarningColor, "35;1"},
  };
  for (const auto& [fn, attrs] : fns) {
    terminal::SetColorsEnabledForTest(true);
    EXPECT_EQ(fn("x"), std::string("\x1b[") + attrs + "mx\x1b[0m");
    terminal::SetColorsEnabledForTest(false);
    EXPECT_EQ(fn("x"), "x");
  }
}

}  // namespace
