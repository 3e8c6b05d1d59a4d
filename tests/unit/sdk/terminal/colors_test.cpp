/*
 * Checks that, with colours forced on, TerminalUI wraps the warning, OK and FAILED texts in SGR
 * escapes, sending the first two to the output stream and the failure to the error stream.
 */
#include "sdk/terminal/colors.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/ui.h"
#include "support/fake_input.h"

namespace {

class Colors : public ::testing::Test {
 protected:
  // Undoes the forced colour setting so later tests see the normal one.
  void TearDown() override { terminal::ResetColorsForTest(); }
};

TEST_F(Colors, StatusWordsAndWarningsAreColouredOnTheirStreams) {
  terminal::SetColorsEnabledForTest(true);
  testsupport::FakeInput in("");
  std::ostringstream out, err;
  terminal::TerminalUI ui(in, out, err);
  ui.Warn("careful");
  ui.Ok();
  ui.Failed("broke");
  // The warning is magenta bold and OK green bold, each closed by a reset before its line feed.
  EXPECT_EQ(out.str(), "\x1b[35;1mcareful\x1b[0m\n\x1b[32;1mOK\x1b[0m\n");
  // Only the word FAILED is coloured; the reason follows uncoloured and a blank line ends the
  // message.
  EXPECT_EQ(err.str(), "\x1b[31;1mFAILED\x1b[0m\nbroke\n\n");
}

}  // namespace
