#include "sdk/terminal/ambiguous_width.h"

#include <gtest/gtest.h>

namespace {

// The ranges' ends and what lies just outside them, from Unicode's
// EastAsianWidth property.
TEST(AmbiguousWidth, OnlyCharactersMarkedAmbiguousAre) {
  const std::pair<char32_t, bool> cases[] = {
      {U'\0', false},     {U'a', false},         {U'\u00a0', false},  // no-break space: neutral
      {U'\u00a1', true},  {U'\u00a4', true},     {U'\u00a5', false},  // the yen sign is narrow
      {U'\u03b1', true},  {U'\u2460', true},     {U'\u3042', false},  // hiragana: wide
      {U'\uff21', false},                                             // full-width A
      {U'\u0300', true},  {U'\ufe00', true},     {U'\ufffd', true},      {U'\U0001f100', true},
      {U'\ue000', true},  {U'\U0010fffd', true}, {U'\U0010fffe', false},
  };
  for (const auto& [cp, ambiguous] : cases) {
    EXPECT_EQ(terminal::IsAmbiguousWidth(cp), ambiguous) << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
