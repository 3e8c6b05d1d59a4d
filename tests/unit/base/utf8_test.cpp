#include "base/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(UTF8, IncompleteTailIsWhatAWriterHoldsBack) {
  struct Case {
    const char* text;
    size_t tail;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xC3", 1},             // two-byte lead alone
      {"a\xC3\xA9", 0},         // é complete
      {"\xE2\x82", 2},          // € cut after two bytes
      {"\xE2\x82\xAC", 0},      // € complete
      {"x\xF0\x9F\x98", 3},     // four-byte sequence cut after three
      {"\xF0\x9F\x98\x80", 0},  // complete
      {"\x80\x80\x80\x80", 0},  // stray continuation bytes are not held
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::IncompleteTail(c.text), c.tail) << c.text;
}

}  // namespace
