#include "sdk/terminal/inert_stream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace {

TEST(InertStreamBuf, WhatPassesIsInertAndCharactersSplitOverWritesSurvive) {
  std::stringbuf sink;
  {
    terminal::InertStreamBuf buf(&sink);
    std::ostream out(&buf);
    out.setf(std::ios::unitbuf);
    out << "\x1b[32;1mOK\x1b[0m\n";
    out << "name\x1b]52;c;aGk=\x07\r\n"
        << "x\rover\n";
    // A character written a byte at a time is not taken for broken UTF-8.
    for (char c : std::string("\xe6\xa7\x8b\xe2\x80\xae")) out << c;
    out << "\n";
    EXPECT_TRUE(out.good());
  }
  EXPECT_EQ(sink.str(), "\x1b[32;1mOK\x1b[0m\nname\\x1b]52;c;aGk=\\x07\r\nx\\rover\n\xe6\xa7\x8b\\u202e\n");
}

TEST(InertStreamBuf, AnUnfinishedCharacterAtTheEndIsShownWhenTheBufferGoes) {
  std::stringbuf sink;
  {
    terminal::InertStreamBuf buf(&sink);
    std::ostream out(&buf);
    out << "a\xe6\xa7" << std::flush;
    EXPECT_EQ(sink.str(), "a");
  }
  EXPECT_EQ(sink.str(), "a\xef\xbf\xbd\xef\xbf\xbd");
}

// A write the stream below refuses is reported, so a lost answer is not
// taken for success.
TEST(InertStreamBuf, AFailedWriteBelowFailsTheStream) {
  struct refusing : std::streambuf {
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  } below;
  terminal::InertStreamBuf buf(&below);
  std::ostream out(&buf);
  out << "data" << std::flush;
  EXPECT_TRUE(out.bad());
}

}  // namespace
