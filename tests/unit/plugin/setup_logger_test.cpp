#include "plugin/setup_logger.h"

#include <gtest/gtest.h>

#include <optional>

#include "plugin/plugin.h"
#include "sdk/terminal/colors.h"
#include "support/fake_context.h"
#include "support/fake_input.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnv;

TEST(SetupLogger, EnvironmentBeforeTheHostSetting) {
  testsupport::TempDir dir;
  const std::string host = dir.Join("host.log"), nimbra = dir.Join("nimbra.log"),
                    velmora = dir.Join("velmora.log");
  struct Case {
    const char* name;
    const char* nimbraEnv;
    const char* velmoraEnv;
    std::string hostSetting;
    std::optional<std::string> file;  // the file the entry lands in; none: discarded
  };
  const Case cases[] = {
      {"host setting applies when the environment is unset", nullptr, nullptr, host, host},
      {"an empty variable counts as unset", "", "", host, host},
      {"false in the environment wins over the host", "false", nullptr, "true", std::nullopt},
      {"NIMBRACLOUD_TRACE first", nimbra.c_str(), velmora.c_str(), host, nimbra},
      {"VELMORA_TRACE second", "", velmora.c_str(), host, velmora},
      {"nothing set", nullptr, nullptr, "", std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv n("NIMBRACLOUD_TRACE", c.nimbraEnv);
    ScopedEnv v("VELMORA_TRACE", c.velmoraEnv);
    testsupport::FakeContext ctx;
    ctx.trace = c.hostSetting;
    std::shared_ptr<trace::Printer> slot = std::make_shared<trace::NullLogger>();
    {
      plugin::AtExit close(plugin::setupLogger(slot, ctx));
      slot->Print(c.name);
    }
    slot->Print("after the closing step");  // the file is closed by now
    for (const std::string& f : {host, nimbra, velmora}) {
      EXPECT_EQ(ReadFile(f), c.file == f ? std::string(c.name) + "\n" : "") << c.name << " " << f;
      std::remove(f.c_str());
    }
    EXPECT_EQ(slot->Discards(), !c.file.has_value()) << c.name;
  }
}

// The run installs the printer at its start and closes it however it ends.
TEST(SetupLogger, TheRunClosesItsTraceFile) {
  testsupport::TempDir dir;
  ScopedEnv n("NIMBRACLOUD_TRACE", nullptr);
  ScopedEnv v("VELMORA_TRACE", nullptr);
  terminal::SetColorsEnabledForTest(false);
  struct Case {
    const char* name;
    bool stop;
    int status;
    std::string traced;
  };
  const Case cases[] = {
      {"normal end", false, 0,
       std::string("running sv plugin version 1.0.61 \ncalling plugin list endpoint: ") +
           testsupport::FakeContext::kClosedRepoURL + "\nlatest prod version is 0.0.0\n"},
      {"stop during the run", true, 4, ""},
  };
  for (const auto& c : cases) {
    std::string path = dir.Join(std::string(c.name) + ".log");
    testsupport::FakeContext ctx;
    ctx.trace = path;
    if (c.stop) ctx.onLocale = [] { throw base::Stop(4); };
    testsupport::FakeInput in{""};
    std::ostringstream out, err;
    plugin::CsPlugin p(std::make_unique<terminal::TerminalUI>(in, out, err));
    testing::internal::CaptureStdout();
    EXPECT_EQ(p.Run(ctx, {"logging"}), c.status) << c.name;
    testing::internal::GetCapturedStdout();
    trace::TraceLogger().Print("written after the run");
    EXPECT_EQ(ReadFile(path), c.traced) << c.name;
    trace::ResetTraceLoggerForTests();
  }
  terminal::ResetColorsForTest();
}

}  // namespace
