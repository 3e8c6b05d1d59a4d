// The configuration commands run in-process against a scripted API: the
// fixture and the helpers their tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/plugin.h"
#include "sdk/terminal/colors.h"
#include "sdk/trace/trace.h"
#include "support/fake_context.h"
#include "support/fake_input.h"
#include "support/fake_operations.h"
#include "support/halves.h"

namespace actionstest {

using Args = testsupport::Args;
using Calls = std::vector<std::string>;

using testsupport::Half;
using testsupport::join;
using testsupport::kHalves;

// The arguments of a recorded call after its name: the service type first.
inline std::string quoted(const std::string& half, const Args& rest) {
  std::string call = "(\"" + half + "\"";
  for (const std::string& a : rest) call += ", \"" + a + "\"";
  return call + ")";
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class Actions : public ::testing::Test {
 protected:
  void SetUp() override { terminal::SetColorsEnabledForTest(false); }
  void TearDown() override {
    terminal::ResetColorsForTest();
    trace::ResetTraceLoggerForTests();
  }

  Outcome run(const Args& args, const std::string& input = "") {
    testsupport::FakeInput in(input);
    std::ostringstream out, err;
    plugin::CsPlugin p(std::make_unique<terminal::TerminalUI>(in, out, err),
                       testsupport::DepsWithFakeOperations(script));
    int status = p.Run(ctx, args);
    return {status, out.str(), err.str()};
  }

  // A fresh script for the next run.
  void reset() { script = std::make_shared<testsupport::OperationsScript>(); }

  std::shared_ptr<testsupport::OperationsScript> script = std::make_shared<testsupport::OperationsScript>();
  testsupport::FakeContext ctx;
};

}  // namespace actionstest
