#include "cli/app.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "cli/help.h"

namespace {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::Command leaf;
    leaf.Name = "list";
    leaf.Aliases = {"ls"};
    leaf.Description = "List them.";
    leaf.Usage = "x grp list";
    leaf.Flags = {std::make_shared<cli::StringFlag>("cluster", "C."),
                  std::make_shared<cli::BoolFlag>("force, f", "F.")};
    leaf.Action = [this](cli::Context& ctx) {
      ran = ctx.CurrentCommand()->Name + " cluster=" + ctx.String("cluster") +
            " force=" + (ctx.Bool("force") ? "y" : "n");
      return base::Err();
    };
    cli::Command hidden;
    hidden.Name = "secret";
    hidden.Hidden = true;
    cli::Command grp;
    grp.Name = "grp";
    grp.Description = "The group.";
    grp.Subcommands = {leaf, hidden};
    app.Name = "x";
    app.Description = "The app.";
    app.Commands = {grp};
    app.Writer = &out;
    app.ErrWriter = &err;
    app.EnableBashCompletion = true;
  }

  cli::App app;
  std::ostringstream out, err;
  std::string ran;
};

TEST_F(AppTest, RunsTheLeafByNameOrAlias) {
  EXPECT_FALSE(app.Run({"sv", "grp", "ls", "-f", "--cluster=c"}));
  EXPECT_EQ(ran, "list cluster=c force=y");
}

TEST_F(AppTest, AGroupWithoutSubcommandShowsItsPage) {
  EXPECT_FALSE(app.Run({"sv", "grp"}));
  EXPECT_EQ(
      out.str(),
      "NAME:\n        x grp - The group.\nUSAGE:\n        x grp command [arguments...] [command options]\n\n"
      "COMMANDS:\n    list, ls   List them.\n\n\n"
      "Enter 'x grp help [command]' for more information about a command.\n");
}

TEST_F(AppTest, UnknownCommandGoesToTheHandlerWithTheLevelsName) {
  std::string seen;
  app.CommandNotFound = [&seen](cli::Context& ctx, const std::string& name) {
    seen = ctx.Application().Name + "|" + name;
    return base::Err();
  };
  EXPECT_FALSE(app.Run({"sv", "grp", "nope"}));
  EXPECT_EQ(seen, "x grp|nope");
}

TEST_F(AppTest, UnknownCommandWithoutHandlerEndsWithStatusThree) {
  base::Err e = app.Run({"sv", "nope"});
  ASSERT_NE(e.As<cli::ExitError>(), nullptr);
  EXPECT_EQ(e.As<cli::ExitError>()->Code(), 3);
  EXPECT_EQ(err.str(), "No help topic for 'nope'\n");
}

TEST_F(AppTest, UndefinedFlagIsAUsageErrorWithTheCommandPage) {
  base::Err e = app.Run({"sv", "grp", "list", "--nope"});
  const auto* u = e.As<cli::UsageError>();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(e.Message(), "flag provided but not defined: -nope");
  EXPECT_FALSE(u->Usage());
  EXPECT_EQ(out.str().substr(0, 40), "NAME:\n        list - List them.\n\nUSAGE:\n");
  EXPECT_EQ(ran, "");
}

TEST_F(AppTest, CompletionListsVisibleCommandsOrMatchingFlags) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"sv", cli::kCompletionFlag}, "grp\n"},
      {{"sv", "grp", cli::kCompletionFlag}, "list\nls\n"},
      {{"sv", "grp", "list", "--c", cli::kCompletionFlag}, "--cluster\n"},
      {{"sv", "grp", "list", "-", cli::kCompletionFlag}, "--cluster\n--force\n-f\n"},
      {{"sv", "grp", "list", "--cluster", "c", "--", cli::kCompletionFlag}, "--force\n"},
      {{"sv", "grp", "list", "c", cli::kCompletionFlag}, ""},
  };
  for (const auto& [args, want] : cases) {
    out.str("");
    EXPECT_FALSE(app.Run(args));
    EXPECT_EQ(out.str(), want) << args.size();
  }
  EXPECT_EQ(ran, "");
}

}  // namespace
