/*
 * Tests the ordering and registration helpers for help pages: categories are ordered by their
 * translated names, commands by name, and Register adds hidden help commands to command lists.
 */
#include "plugin/commands/cmdhelp.h"

#include <gtest/gtest.h>

#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"

namespace {

TEST(SortCategories, HalvesFirstWhateverTheirNamesThenTheRest) {
  // A language whose category names sort the other way round.
  i18n::SetTranslate([](std::string_view id, const base::TemplateData& data) {
    if (id == "Logging Commands") return std::string("Zeta");
    if (id == "Monitoring Commands") return std::string("Alpha");
    return i18n::English(id, data);
  });
  // The models are reloaded so the fake translations take effect; translator and models are
  // restored at the end so later tests see English.
  models::Reload();
  // Zeta and Alpha are the logging and monitoring names, and they come first in that order
  // although they sort the other way. The rest follow in byte order: "", "B", "b".
  EXPECT_EQ(cmdhelp::sortCategories({"b", "Alpha", "", "Zeta", "B"}),
            (std::vector<std::string>{"Zeta", "Alpha", "", "B", "b"}));
  i18n::SetTranslate(nullptr);
  models::Reload();
}

TEST(SortCommands, CaseInsensitiveFirstThenByCharacterPrefixFirst) {
  std::vector<cli::Command> cmds(5);
  const char* names[] = {"list", "Create", "create", "enable", "lis"};
  for (size_t i = 0; i < cmds.size(); ++i) cmds[i].Name = names[i];
  std::vector<const cli::Command*> ptrs;
  for (const auto& c : cmds) ptrs.push_back(&c);
  cmdhelp::sortCommands(ptrs);
  std::vector<std::string> got;
  for (const auto* c : ptrs) got.push_back(c->Name);
  // Create precedes create, so names equal when case is ignored are settled by character; lis
  // precedes list as its prefix.
  EXPECT_EQ(got, (std::vector<std::string>{"Create", "create", "enable", "lis", "list"}));
}

TEST(Register, AddsOneHiddenHelpToEveryNonEmptyListOnly) {
  cli::Command leaf, grp;
  leaf.Name = "leaf";
  grp.Name = "grp";
  grp.Subcommands = {leaf};
  // Both the top list and grp's own list gain one help; leaf has no subcommands and gets none, and
  // an empty input stays empty.
  auto out = cmdhelp::Register({grp});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].Name, "help");
  EXPECT_TRUE(out[1].Hidden);
  EXPECT_EQ(out[1].Aliases, std::vector<std::string>{"h"});
  ASSERT_EQ(out[0].Subcommands.size(), 2u);
  EXPECT_TRUE(out[0].Subcommands[0].Subcommands.empty());
  EXPECT_TRUE(cmdhelp::Register({}).empty());
}

}  // namespace
