/*
 * Tests how commands are prepared before they run. formatFlag renders one flag as it appears in a
 * usage line. usageDecorator builds a command's usage line from its flags and its path of group
 * names. CLICommands strips stage prefixes from categories, labels descriptions and sorts the top
 * level. The helpers wrap plain flags in flag::Extensions, whose Require, Repeat, GroupID and
 * TargetName fields shape the usage line.
 */
#include "plugin/commands/prep.h"

#include <gtest/gtest.h>

#include <memory>

#include "plugin/models/flag.h"
#include "sdk/terminal/colors.h"
#include "support/fake_context.h"

namespace {

cli::FlagPtr str(const char* name, flag::Extensions ext = {}) {
  return std::make_shared<flag::StringFlag>(cli::StringFlag(name, ""), ext);
}
cli::FlagPtr boolean(const char* name, flag::Extensions ext = {}) {
  return std::make_shared<flag::BoolFlag>(cli::BoolFlag(name, ""), ext);
}
flag::Extensions group(const char* id) {
  flag::Extensions e;
  e.GroupID = id;
  return e;
}

// Builds a command named cmd below the given group path and returns the usage line that
// usageDecorator writes into it.
std::string usage(std::vector<cli::FlagPtr> flags, std::vector<std::string> path = {"grp"}) {
  cli::Command c;
  c.Name = "cmd";
  c.Flags = std::move(flags);
  prep::usageDecorator(c, path);
  return c.Usage;
}

TEST(FormatFlag, DashesPlaceholdersAndTargets) {
  flag::Extensions target;
  target.TargetName = "NAME";
  auto hiddenPlain = std::make_shared<cli::StringFlag>("logdna-ingestion-key", "");
  // The placeholder is the last dash-separated word of the name in capitals, unless TargetName is
  // set. A one-letter name takes a single dash, and a bool flag shows only its long name with no
  // placeholder.
  const std::pair<cli::FlagPtr, const char*> cases[] = {
      {str("cluster"), "--cluster CLUSTER"},
      {hiddenPlain, "--logdna-ingestion-key KEY"},
      {str("new-instance"), "--new-instance INSTANCE"},
      {str("f"), "-f F"},
      {boolean("force, f"), "--force"},
      {std::make_shared<cli::BoolFlag>("f", ""), "-f"},
      {str("tag", target), "--tag NAME"},
  };
  for (const auto& [f, text] : cases) EXPECT_EQ(prep::formatFlag(*f), text);
}

TEST(UsageLine, RequiredFirstThenOptionalEachByNameHiddenLeftOut) {
  flag::Extensions req;
  req.Require = true;
  auto hidden = std::make_shared<cli::StringFlag>("host", "");
  hidden->Hidden = true;
  // Required flags come first without brackets, then optional ones in brackets, each set sorted by
  // name; the hidden host flag is left out.
  EXPECT_EQ(usage({str("zeta"), boolean("alpha"), str("instance", req), hidden, str("cluster", req)}),
            "nimbracloud sv grp cmd --cluster CLUSTER --instance INSTANCE [--alpha] [--zeta ZETA]");
}

TEST(UsageLine, RepeatableAndRequiredTokens) {
  flag::Extensions rr, rep;
  rr.Repeat = rr.Require = true;
  rep.Repeat = true;
  // A repeatable required flag appears once plain and again bracketed with "...", while a
  // repeatable optional one appears once bracketed with "...".
  EXPECT_EQ(usage({str("tag", rr), str("label", rep)}),
            "nimbracloud sv grp cmd --tag TAG [--tag TAG ...] [--label LABEL ...]");
}

TEST(UsageLine, TopLevelLeafHasOneBlankAfterThePrefix) {
  // With an empty path, one blank separates the fixed prefix from the command name.
  EXPECT_EQ(usage({}, {}), "nimbracloud sv cmd");
}

TEST(UsageLine, ExclusiveGroupsComeLastWithSortedAlternatives) {
  // Flags whose GroupID shares its part before the blank form one exclusive group, written last in
  // parentheses. Its alternatives are joined by "|" and ordered by their rendered text, not by id:
  // xx comes before yy although yy's id "z 1" sorts first.
  EXPECT_EQ(usage({str("b-flag", group("target b")), str("plain"), str("a-flag", group("target a"))}),
            "nimbracloud sv grp cmd [--plain PLAIN] (--a-flag FLAG | --b-flag FLAG)");
  EXPECT_EQ(usage({str("b-flag", group("target b")), str("a-flag", group("target a")),
                   str("c-flag", group("target a"))}),
            "nimbracloud sv grp cmd (--a-flag FLAG --c-flag FLAG | --b-flag FLAG)");
  // Groups in key order; an id without a blank belongs to the empty key.
  EXPECT_EQ(
      usage({str("yy", group("z 1")), str("xx", group("z 2")), str("qq", group("a")), str("pp", group("b"))}),
      "nimbracloud sv grp cmd (--pp PP | --qq QQ) (--xx XX | --yy YY)");
}

TEST(UsageLine, AGroupWithOneAlternativeStops) {
  try {
    // A group with only one alternative makes usageDecorator throw base::Stop.
    usage({str("s", group("solo"))});
    FAIL() << "no stop";
  } catch (const base::Stop& s) {
    EXPECT_EQ(s.Text(), "Exclusive flag group must have at least two distinct groups:  (-s S)");
  }
}

// A Usage that is already set is not overwritten.
TEST(UsageLine, APresetUsageIsKept) {
  cli::Command c;
  c.Name = "cmd";
  c.Usage = "custom";
  prep::usageDecorator(c, {"g"});
  EXPECT_EQ(c.Usage, "custom");
}

// Only a category that starts exactly with "::stage::" loses that prefix, and the stage is
// returned. Beta, experimental and deprecated add a capitalised label to the description, while
// any other stage only loses its prefix. CLICommands does this only when given a context.
TEST(StagePrefix, BecomesALabelOnlyWithAContext) {
  struct Case {
    const char* category;
    const char* wantCategory;
    const char* wantStage;
    const char* wantDescription;
  };
  const Case cases[] = {
      {"::beta::Logging Commands", "Logging Commands", "beta", "[Beta] Do it."},
      {"::experimental::X", "X", "experimental", "[Experimental] Do it."},
      {"::deprecated::X", "X", "deprecated", "[Deprecated] Do it."},
      {"::other::X", "X", "other", "Do it."},
      {"Logging Commands", "Logging Commands", "", "Do it."},
      {":beta::X", ":beta::X", "", "Do it."},
  };
  terminal::SetColorsEnabledForTest(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    cli::Command cmd;
    cmd.Name = "x";
    cmd.Category = c.category;
    cmd.Description = "Do it.";
    // removeStagePrefix edits its argument, so a copy is used and cmd stays intact for
    // CLICommands.
    cli::Command copy = cmd;
    EXPECT_EQ(prep::removeStagePrefix(copy), c.wantStage);
    EXPECT_EQ(copy.Category, c.wantCategory);

    testsupport::FakeContext ctx;
    auto with = prep::CLICommands(&ctx, {cmd});
    EXPECT_EQ(with[0].Description, c.wantDescription);
    EXPECT_EQ(with[0].Category, c.wantCategory);
    auto without = prep::CLICommands(nullptr, {cmd});
    EXPECT_EQ(without[0].Description, "Do it.");
    EXPECT_EQ(without[0].Category, c.category);
  }
  terminal::SetColorsEnabledForTest(true);
  // With colours on, the label and its trailing blank are wrapped in colour codes before the
  // description.
  cli::Command dep;
  dep.Category = "::deprecated::X";
  dep.Description = "Do it.";
  prep::annotateDescription(dep);
  EXPECT_EQ(dep.Description, "\x1b[33m[Deprecated] \x1b[0mDo it.");
  terminal::ResetColorsForTest();
}

TEST(CLICommands, SortsTheTopLevelWithHelpLastAndDecoratesLeaves) {
  cli::Command help, b, a, leaf;
  help.Name = "help";
  b.Name = "b";
  a.Name = "B";
  leaf.Name = "leaf";
  b.Subcommands = {leaf};
  // The top level is sorted with B before b and help last whatever its input position. Each
  // command's usage line includes its group path, so the top-level help has none.
  auto out = prep::CLICommands(nullptr, {help, b, a});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].Name, "B");
  EXPECT_EQ(out[1].Name, "b");
  EXPECT_EQ(out[2].Name, "help");
  EXPECT_EQ(out[1].Subcommands[0].UsageLine(), "nimbracloud sv b leaf");
  EXPECT_EQ(out[2].UsageLine(), "nimbracloud sv help");
}

}  // namespace
