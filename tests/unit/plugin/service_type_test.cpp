// The service type of an action comes from its command's category, compared
// with the category text of the current language.
#include <gtest/gtest.h>

#include "plugin/commands/cliutils.h"
#include "plugin/commands/commands.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"
#include "support/fake_context.h"

namespace {

const cli::Command& child(const std::vector<cli::Command>& cmds, const std::string& name) {
  for (const cli::Command& c : cmds) {
    if (c.Name == name) return c;
  }
  throw std::runtime_error("no command " + name);
}

TEST(ServiceType, FollowsTheHalfInEveryLanguage) {
  for (const char* locale : {"en_US", "fr_FR", "ja_JP", "zh_Hant"}) {
    SCOPED_TRACE(locale);
    testsupport::FakeContext host;
    host.locale = locale;
    i18n::Init(&host);
    models::Reload();
    std::vector<cli::Command> tree = registration::CLICommands();
    for (const auto& [half, want] :
         {std::pair{"logging", "logging"}, std::pair{"monitoring", "monitoring"}}) {
      const cli::Command& list = child(child(child(tree, half).Subcommands, "config").Subcommands, "list");
      cli::App app;
      cli::Context ctx(app, nullptr);
      ctx.SetCommand(&list, {});
      EXPECT_EQ(cliutils::ServiceType(ctx), want);
    }
    if (std::string(locale) != "en_US") {
      EXPECT_NE(models::SharedTexts().MonitoringCategory, "Monitoring Commands");
    }
  }
  i18n::ResetForTests();
  models::Reload();
}

}  // namespace
