// The command run in-process: how stops and failures become exit statuses.
#include "plugin/plugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sdk/terminal/colors.h"
#include "support/fake_context.h"
#include "support/fake_input.h"
#include "support/fake_operations.h"

namespace {

// Each run builds a fresh CsPlugin that writes through a TerminalUI on the fixture's streams.
// Colours are off so output compares as plain text, and ctx.onLocale is the hook tests use to
// throw during a run.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override { terminal::SetColorsEnabledForTest(false); }
  void TearDown() override { terminal::ResetColorsForTest(); }

  int run(const std::vector<std::string>& args) {
    plugin::CsPlugin p(std::make_unique<terminal::TerminalUI>(in, out, err));
    return p.Run(ctx, args);
  }

  testsupport::FakeContext ctx;
  testsupport::FakeInput in{""};
  std::ostringstream out, err;
};

TEST_F(RunTest, ANumericStopEndsWithThatNumberAndPrintsNothing) {
  // A stop whose text is a whole number ends the run with that status, and a leading "+" is
  // accepted. 4294967300 yields 4, its value modulo 2^32.
  for (auto [text, status] : {std::pair{"4", 4}, std::pair{"+7", 7}, std::pair{"0", 0}, std::pair{"-1", -1},
                              std::pair{"4294967300", 4}}) {
    ctx.onLocale = [t = std::string(text)] { throw base::Stop(t); };
    // Standard output is captured to show that nothing bypasses the UI streams.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"logging"}), status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  EXPECT_EQ(out.str() + err.str(), "");
}

// What ends the run early is written through the terminal UI (standard output
// in production), never past it to the process's own streams.
TEST_F(RunTest, ATextStopIsPrintedOnTheUIOutputWithStatusOne) {
  // Not whole numbers: two signs, beyond 64 bits, blanks, other text.
  for (const char* text : {"configuration error: denied", "+-5", "99999999999999999999", " 4", "4x"}) {
    // The UI output is cleared so that each case's printed text is checked on its own.
    out.str("");
    ctx.onLocale = [t = std::string(text)] { throw base::Stop(t); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"logging"}), 1) << text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << text;
    EXPECT_EQ(out.str(), std::string(text) + "\n");
  }
  EXPECT_EQ(err.str(), "");
}

// A library's exception (memory, a conversion, a JSON type) ends the run the
// way a stop does, never with a core dump.
TEST_F(RunTest, OtherExceptionsAreReportedLikeAStop) {
  // The libraries' own texts, whatever their versions say.
  auto textOf = [](const std::function<void()>& raise) {
    try {
      raise();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("<nothing thrown>");
  };
  // textOf records what the library really throws, so the expected output does not depend on its
  // wording.
  const std::function<void()> outOfMemory = [] { throw std::bad_alloc(); };
  const std::function<void()> jsonType = [] { (void)nlohmann::json("text").get<int>(); };
  const std::pair<std::function<void()>, std::string> cases[] = {
      {outOfMemory, textOf(outOfMemory) + "\n"},
      {[] { throw std::invalid_argument("stoi"); }, "stoi\n"},
      {jsonType, textOf(jsonType) + "\n"},
  };
  for (const auto& [raise, printed] : cases) {
    out.str("");
    ctx.onLocale = raise;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"logging"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(out.str(), printed);
  }
}

TEST_F(RunTest, AnUnknownCommandIsReportedOnTheUIErrorStream) {
  testing::internal::CaptureStderr();
  // An unknown subcommand still exits 0. The error goes to the UI error stream and the group's
  // help page to the UI output.
  EXPECT_EQ(run({"logging", "nosuch"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(err.str(), "Command not found: 'nimbracloud sv logging nosuch'\n\n");
  EXPECT_EQ(out.str().rfind("NAME:\n", 0), 0u);
}

TEST_F(RunTest, UsageErrorWhosePrinterFailsReportsTwice) {
  // A broken output stream makes the help page fail to print, so both the usage error and the
  // printer's error are reported, each after FAILED, and the status is 2.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(run({"logging", "config", "list"}), 2);
  EXPECT_EQ(err.str(),
            "FAILED\nIncorrect usage. The '--cluster < cluster name or ID >' flag is required.\n\n"
            "FAILED\nError generating usage: the help page could not be written\n\n");
}

TEST_F(RunTest, EmptyNamespaceStillParses) {
  // An empty namespace from the host does not stop parsing, and the script records the one
  // operation with its service and cluster.
  ctx.commandNamespace = "";
  auto script = std::make_shared<testsupport::OperationsScript>();
  plugin::CsPlugin p(std::make_unique<terminal::TerminalUI>(in, out, err),
                     testsupport::DepsWithFakeOperations(script));
  EXPECT_EQ(p.Run(ctx, {"logging", "config", "list", "--cluster", "c"}), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(script->calls, std::vector<std::string>{"ListConfig(\"logging\", \"c\")"});
}

}  // namespace
