// The half of a command is fixed when it is registered; neither its flags
// nor the service its action talks to depend on the translated texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/app.h"
#include "plugin/commands/commands.h"
#include "plugin/commands/leaf.h"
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

std::vector<std::string> flagNames(const cli::Command& c) {
  std::vector<std::string> out;
  for (const cli::FlagPtr& f : c.Flags) out.push_back(f->GetName());
  return out;
}

TEST(ServiceType, TheWordOfTheAPI) {
  EXPECT_EQ(leaf::ServiceType(leaf::Service::Logging), "logging");
  EXPECT_EQ(leaf::ServiceType(leaf::Service::Monitoring), "monitoring");
}

TEST(ServiceType, EachHalfKeepsItsFlavourInEveryLanguage) {
  for (const char* locale : {"en_US", "fr_FR", "ja_JP", "zh_Hant"}) {
    SCOPED_TRACE(locale);
    testsupport::FakeContext host;
    host.locale = locale;
    i18n::Init(&host);
    models::Reload();
    std::vector<cli::Command> tree = registration::CLICommands();
    for (const auto& [half, key, category] :
         {std::tuple{"logging", "logdna-ingestion-key", &models::SharedTexts().LoggingCategory},
          std::tuple{"monitoring", "sysdig-access-key", &models::SharedTexts().MonitoringCategory}}) {
      const cli::Command& create =
          child(child(child(tree, half).Subcommands, "config").Subcommands, "create");
      std::vector<std::string> names = flagNames(create);
      EXPECT_NE(std::find(names.begin(), names.end(), key), names.end()) << half;
      EXPECT_EQ(create.Category, *category) << half;
    }
    if (std::string(locale) != "en_US") {
      EXPECT_NE(models::SharedTexts().MonitoringCategory, "Monitoring Commands");
    }
  }
  i18n::ResetForTests();
  models::Reload();
}

// Two halves whose category texts are the same in some language must still
// reach the service of their own half.
TEST(ServiceType, TheActionIsToldItsHalfNotItsCategory) {
  std::vector<leaf::Service> seen;
  auto deps = std::make_shared<const leaf::Deps>(leaf::SystemDeps());
  for (leaf::Service s : {leaf::Service::Logging, leaf::Service::Monitoring}) {
    cli::Command c = leaf::Make(
        "x", "L.", "M.", s, {},
        [&seen](cli::Context&, const leaf::Deps&, leaf::Service got) {
          seen.push_back(got);
          return base::Err();
        },
        deps);
    c.Category = "same text";
    cli::App app;
    cli::Context ctx(app, nullptr);
    ASSERT_FALSE(c.Action(ctx));
  }
  EXPECT_EQ(seen, (std::vector<leaf::Service>{leaf::Service::Logging, leaf::Service::Monitoring}));
}

}  // namespace
