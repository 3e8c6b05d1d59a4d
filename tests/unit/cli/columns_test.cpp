#include "cli/columns.h"

#include <gtest/gtest.h>

namespace {

TEST(AlignColumns, PadsEachRunToItsWidestCellPlusTwo) {
  EXPECT_EQ(cli::AlignColumns("    a\t x\n    list, ls\t y\nheading\n    bb\t z\n"),
            "    a          x\n"
            "    list, ls   y\n"
            "heading\n"
            "    bb   z\n");
}

TEST(AlignColumns, LeavesLinesWithoutTabsAlone) {
  EXPECT_EQ(cli::AlignColumns("NAME:\n        x - y\n    \n"), "NAME:\n        x - y\n    \n");
}

TEST(AlignColumns, CountsCharactersNotBytesAndHandlesEmptyCells) {
  EXPECT_EQ(cli::AlignColumns("é\tx\nab\ty"), "é   x\nab  y");
  // An empty cell is still padded to two blanks.
  EXPECT_EQ(cli::AlignColumns("\tx\n\ty"), "  x\n  y");
}

TEST(AlignColumns, AlignsLaterColumnsWithinTheRunsThatHaveThem) {
  EXPECT_EQ(cli::AlignColumns("a\tbb\tc\naaa\tb\td\nx\ty"), "a    bb  c\naaa  b   d\nx    y");
}

}  // namespace

namespace {

// A cell count chosen by outside input (a host command name full of tabs)
// is followed without a call per column.
TEST(AlignColumns, AnyNumberOfColumnsIsAligned) {
  constexpr size_t kTabs = 300000;
  std::string text = std::string(kTabs, '\t') + "end\n" + std::string(kTabs, '\t') + "x";
  std::string out = cli::AlignColumns(text);
  // Every column is empty on both lines, so each is padded to two blanks.
  EXPECT_EQ(out, std::string(2 * kTabs, ' ') + "end\n" + std::string(2 * kTabs, ' ') + "x");
}

}  // namespace
