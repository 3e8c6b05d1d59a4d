#include "plugin/setup_logger.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/fake_context.h"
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

}  // namespace
