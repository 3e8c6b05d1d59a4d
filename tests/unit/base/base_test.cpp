#include <gtest/gtest.h>

#include "base/error.h"
#include "base/strings.h"
#include "base/template.h"

namespace {

TEST(Strings, TrimSplitJoin) {
  EXPECT_EQ(strs::TrimSpace(" \t a b\r\n"), "a b");
  EXPECT_EQ(strs::Split("a, b,,c", ","), (std::vector<std::string>{"a", " b", "", "c"}));
  EXPECT_EQ(strs::Join({"x", "y"}, " "), "x y");
  EXPECT_EQ(strs::ReplaceAll("a-b-c", "-", "_"), "a_b_c");
}

TEST(Template, FillsKnownPlaceholdersAndKeepsOthers) {
  EXPECT_EQ(base::FillTemplate("Enter '{{.CmdHelp}}' or {{.Other}}.", {{"CmdHelp", "x help"}}),
            "Enter 'x help' or {{.Other}}.");
  EXPECT_EQ(base::FillTemplate("{{.A}}{{.A}} {{.B", {{"A", "1"}}), "11 {{.B");
}

TEST(Error, HandleIsEmptyOnSuccessAndKnowsItsKind) {
  base::Err ok;
  EXPECT_FALSE(ok);
  base::Err e = base::NewError("boom");
  ASSERT_TRUE(e);
  EXPECT_EQ(e.Message(), "boom");
  EXPECT_NE(e.As<base::TextError>(), nullptr);
  base::Result<int> r = e;
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(base::Result<int>(3).value(), 3);
}

}  // namespace
