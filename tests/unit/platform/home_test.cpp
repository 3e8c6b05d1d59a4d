/*
 * Tests that HomeFromPasswd returns the home field of the first passwd line whose uid field
 * matches, past comment and broken lines.
 */
#include "platform/home.h"

#include <gtest/gtest.h>

namespace {

TEST(Home, FromPasswdTakesTheFirstEntryOfTheUser) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "# a comment line\n"
      "broken line\n"
      "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
      "ann:x:1000:1000:Ann,,,:/home/ann:/bin/bash\n"
      "ann2:x:1000:1000::/home/second:/bin/sh\n"
      "short:x:1001:1001:gecos\n"
      "nohome:x:1002:1002:::/bin/sh\n"
      "noshell:x:1003:1003::/home/noshell";
  struct Case {
    unsigned long uid;
    const char* home;
  };
  // uid 1000 appears twice and gives the first entry's /home/ann. 1001 has too few fields and 1002
  // an empty home, so both give "". 1003 lacks the shell field and still counts.
  const Case cases[] = {
      {0, "/root"}, {65534, "/nonexistent"}, {1000, "/home/ann"}, {1001, ""},
      {1002, ""},   {1003, "/home/noshell"}, {100, ""},           {10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::HomeFromPasswd(passwd, c.uid), c.home) << c.uid;
  EXPECT_EQ(platform::HomeFromPasswd("", 0), "");
  EXPECT_EQ(platform::HomeFromPasswd("a:x:00:0::/zero:\n", 0), "") << "the uid is compared as written";
}

}  // namespace
