// Prompts on a POSIX pipe: the answer is read a byte at a time, so what
// follows it stays in the pipe for whoever reads next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "sdk/terminal/input.h"
#include "sdk/terminal/prompt.h"

namespace {

using terminal::Prompt;

TEST(PromptFromPipe, LeavesTheInputJustAfterTheAnswer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = "yes\nnext line\n";
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);

  terminal::FdInput in(fds[0]);
  EXPECT_FALSE(in.IsConsole());
  std::ostringstream out;
  bool answer = false;
  EXPECT_FALSE(Prompt("Sure?", {}, {}, in, out).Resolve(answer));
  EXPECT_TRUE(answer);

  char rest[64];
  ssize_t n = read(fds[0], rest, sizeof rest);
  close(fds[0]);
  EXPECT_EQ(std::string(rest, n > 0 ? static_cast<size_t>(n) : 0), "next line\n");
}

}  // namespace
