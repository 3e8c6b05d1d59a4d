/*
 * Tests the string helpers, template filling, and the rule that a Result is never a success
 * without a value.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/strings.h"
#include "base/template.h"

namespace {

TEST(Strings, TrimSplitJoin) {
  EXPECT_EQ(strs::TrimSpace(" \t a b\r\n"), "a b");
  // Split keeps empty fields and the spaces around them: ",," gives "".
  EXPECT_EQ(strs::Split("a, b,,c", ","), (std::vector<std::string>{"a", " b", "", "c"}));
  EXPECT_EQ(strs::Join({"x", "y"}, " "), "x y");
  EXPECT_EQ(strs::ReplaceAll("a-b-c", "-", "_"), "a_b_c");
}

TEST(Template, FillsKnownPlaceholdersAndKeepsOthers) {
  EXPECT_EQ(base::FillTemplate("Enter '{{.CmdHelp}}' or {{.Other}}.", {{"CmdHelp", "x help"}}),
            "Enter 'x help' or {{.Other}}.");
  // Each known placeholder is replaced wherever it occurs. An unknown or unterminated one stays as
  // written.
  EXPECT_EQ(base::FillTemplate("{{.A}}{{.A}} {{.B", {{"A", "1"}}), "11 {{.B");
}

TEST(Result, NeverSuccessWithoutAValue) {
  // A default-constructed Err still makes the Result a failure, and value_or falls back.
  base::Result<int> fromEmpty = base::Err();
  EXPECT_FALSE(fromEmpty.ok());
  EXPECT_TRUE(fromEmpty.error());
  EXPECT_EQ(fromEmpty.value_or(5), 5);
}

TEST(Result, TheValueOfAnErrorIsRefused) {
  base::Result<std::string> r = base::NewError("boom");
  // value() on a failure throws on both the const and non-const paths, rather than returning an
  // empty value.
  EXPECT_THROW(r.value(), std::logic_error);
  const base::Result<std::string>& cr = r;
  EXPECT_THROW(cr.value(), std::logic_error);
  EXPECT_EQ(base::Result<std::string>("x").value(), "x");
}

}  // namespace
