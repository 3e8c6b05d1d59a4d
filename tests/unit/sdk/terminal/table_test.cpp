/*
 * Checks DisplayWidth's column counting and how PrintableTable lays out rows: each cell is padded
 * to its column's widest width plus three spaces, the last column and any cell beyond the headers
 * get just three spaces, and widths carry over between Print calls, so a header is printed once
 * and earlier lines are never rewritten.
 */
#include "sdk/terminal/table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "sdk/terminal/colors.h"

namespace {

using terminal::Colorize;
using terminal::DisplayWidth;
using terminal::PrintableTable;

class TableTest : public ::testing::Test {
 protected:
  // Colours off so header and first column are plain and expected lines need no escapes.
  void SetUp() override { terminal::SetColorsEnabledForTest(false); }
  void TearDown() override { terminal::ResetColorsForTest(); }
  std::ostringstream out;
};

// In each unrecognised escape the ESC byte adds nothing and every other byte counts one, e.g.
// "\x1b[1;100m" has seven bytes after ESC and counts 7; wide East Asian characters count two,
// combining marks and zero-width spaces none.
TEST(DisplayWidth, CountsTerminalColumns) {
  struct Case {
    const char* name;
    std::string text;
    size_t width;
  } cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"colour escapes take no room", Colorize("abc", "31;1"), 3},
      {"erase-line escape", "\x1b[Kab", 2},
      {"escape ending in a bar", "\x1b[1|x", 1},
      {"three-digit attribute is not a colour escape", "\x1b[100m", 5},
      {"two attributes", "\x1b[36;1mab\x1b[0m", 2},
      {"no attributes", "\x1b[mab", 2},
      {"a separator without a second attribute", "\x1b[1;m", 4},
      {"a three-digit second attribute", "\x1b[1;100m", 7},
      {"escapes back to back", "\x1b[1m\x1b[Kx", 1},
      {"an escape cut short", "x\x1b[1", 3},
      {"CJK characters are wide", "日本語", 6},
      {"full-width letter", "Ａ", 2},
      {"half-width katakana", "ｱ", 1},
      {"combining accent takes none", "e\u0301", 1},
      {"zero-width space", "a\u200bb", 2},
      {"ambiguous width counts one here", "±°", 2},
      {"invalid byte counts one", "a\xff", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.name;
}

// "Name" is 4 wide, so its column takes 4 + 3 = 7; the last column is not padded to a width, only
// followed by three spaces.
TEST_F(TableTest, PadsEveryColumnButTheLast) {
  PrintableTable t(out, {"Name", "ID"});
  t.Add({"a", "1"});
  t.Print();
  EXPECT_EQ(out.str(),
            "Name   ID   \n"
            "a      1   \n");
}

// Each line of a multi-line cell goes on its own output line, and cells with fewer lines leave
// blank padding so later columns stay aligned.
TEST_F(TableTest, MultiLineCellSpreadsOverBlankPaddedLines) {
  PrintableTable t(out, {"Name", "ID", "Note"});
  t.Add({"a\nbb", "1", "x\ny\nz"});
  t.Add({});  // adds nothing
  t.Print();
  EXPECT_EQ(out.str(),
            "Name   ID   Note   \n"
            "a      1    x   \n"
            "bb          y   \n"
            "            z   \n");
}

// The second batch still uses the width 8 set by "longname", and the header is not printed again.
TEST_F(TableTest, HeaderOnceAndWidthsPersistAcrossPrints) {
  PrintableTable t(out, {"Name", "ID"});
  t.Add({"longname", "1"});
  t.Print();
  t.Add({"b", "2"});
  t.Print();
  t.Print();  // nothing pending: prints nothing
  EXPECT_EQ(out.str(),
            "Name       ID   \n"
            "longname   1   \n"
            "b          2   \n");
}

// The line printed in the first batch keeps width 1 + 3; only the new line is laid out with width
// 8.
TEST_F(TableTest, WiderCellInALaterBatchWidensOnlyLaterLines) {
  PrintableTable t(out, {"Name", "ID"});
  t.Add({"a", "1"});
  t.Print();
  t.Add({"longname", "2"});
  t.Print();
  EXPECT_EQ(out.str(),
            "Name   ID   \n"
            "a      1   \n"
            "longname   2   \n");
}

// With colours on, headers are bold and first-column cells cyan bold, yet padding follows the
// visible width, so the coloured and plain "xyz" both get six spaces.
TEST_F(TableTest, ColouredAndPlainCellsGetTheSamePadding) {
  terminal::SetColorsEnabledForTest(true);
  PrintableTable t(out, {"A", "Name", "C"});
  t.Add({"1", Colorize("xyz", "36;1"), "z"});
  t.Add({"2", "xyz", "z"});
  t.Add({"3", "xyzxyz", "z"});
  t.Print();
  const std::string bold = "\x1b[1m", cyan = "\x1b[36;1m", reset = "\x1b[0m";
  EXPECT_EQ(out.str(), bold + "A" + reset + "   " + bold + "Name" + reset + "     " + bold + "C" + reset +
                           "   \n" + cyan + "1" + reset + "   " + cyan + "xyz" + reset + "      z   \n" +  //
                           cyan + "2" + reset + "   xyz      z   \n" +                                     //
                           cyan + "3" + reset + "   xyzxyz   z   \n");
}

// "日本語" is six columns wide, so the column takes 6 + 3 = 9 and "Name" gets five spaces.
TEST_F(TableTest, CJKCellIsPaddedByItsColumns) {
  PrintableTable t(out, {"Name", "ID"});
  t.Add({"日本語", "1"});
  t.Add({"a", "2"});
  t.Print();
  EXPECT_EQ(out.str(),
            "Name     ID   \n"
            "日本語   1   \n"
            "a        2   \n");
}

// Extra cells follow with three spaces each, and a row shorter than the headers stops after its
// last cell, so "c" is padded to 7 and nothing follows it.
TEST_F(TableTest, CellsBeyondTheHeadersFollowUnpadded) {
  PrintableTable t(out, {"Name", "ID"});
  t.Add({"a", "1", "a-very-long-extra", "more"});
  t.Add({"b", "2", "x"});
  t.Add({"c"});
  t.Print();
  EXPECT_EQ(out.str(),
            "Name   ID   \n"
            "a      1   a-very-long-extra   more   \n"
            "b      2   x   \n"
            "c      \n");
}

// A control in a cell is shown as an escape, and padded by the width the
// escape takes, so the columns stay aligned.
TEST_F(TableTest, ControlsInCellsAreShownAsEscapesAndPaddedByTheirWidth) {
  PrintableTable t(out, {"Name", "ID"});
  t.Add({"a\x1b[2Jb", "1"});
  t.Add(
      {"\xe2\x80\xae"
       "abc",
       "2"});
  t.Print();
  // The escaped text "a\x1b[2Jb" is ten columns, so the column takes 13 and "Name" gets nine
  // spaces.
  EXPECT_EQ(out.str(),
            "Name        ID   \n"
            "a\\x1b[2Jb   1   \n"
            "\\u202eabc   2   \n");
}

// With no headers an empty header line is printed, and every cell gets three trailing spaces.
TEST_F(TableTest, TableWithoutHeadersPrintsCellsUnpadded) {
  PrintableTable t(out, {});
  t.Add({"a", "bb"});
  t.Print();
  EXPECT_EQ(out.str(), "\na   bb   \n");
}

}  // namespace
