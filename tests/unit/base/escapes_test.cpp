/*
 * Tests which escape sequences escapes::At accepts at a position, and their length. Colours is a
 * narrower set than ZeroWidth, and anything unlisted gives 0.
 */
#include "base/escapes.h"

#include <gtest/gtest.h>

namespace {

TEST(Escapes, ColoursAreANarrowerSetThanZeroWidth) {
  struct Case {
    const char* text;
    size_t colours;
    size_t zeroWidth;
  } cases[] = {
      {"\x1b[0m", 4, 4},     {"\x1b[1;36mx", 7, 7}, {"\x1b[39m", 5, 5}, {"\x1b[m", 0, 3},
      {"\x1b[K", 0, 3},      {"\x1b[2K", 0, 4},     {"\x1b[7m", 0, 4},  {"\x1b[8;31m", 0, 7},
      {"\x1b[1;2;3m", 0, 0}, {"\x1b[100m", 0, 0},   {"\x1b[1;m", 0, 0}, {"\x1b[;1m", 0, 0},
      {"\x1b[31", 0, 0},     {"\x1b[", 0, 0},       {"\x1b", 0, 0},     {"\x1b]0;title\x07", 0, 0},
      {"x\x1b[0m", 0, 0},
  };
  for (const auto& c : cases) {
    // The message skips the first byte so that the ESC is not written to the test log.
    EXPECT_EQ(escapes::At(c.text, 0, escapes::Set::Colours), c.colours) << c.text + 1;
    EXPECT_EQ(escapes::At(c.text, 0, escapes::Set::ZeroWidth), c.zeroWidth) << c.text + 1;
  }
}

}  // namespace
