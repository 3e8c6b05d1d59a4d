// Prompts on Windows: answers typed at the console, shown by it or hidden
// through its mode, and answers from a pipe read a byte at a time.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sdk/terminal/input.h"
#include "sdk/terminal/prompt.h"
#include "support/console_windows.h"

namespace {

using terminal::Prompt;
using terminal::PromptOptions;
using testsupport::TestConsole;

// The console shows what is typed at a prompt, unless the prompt hides it;
// either way the mode it had comes back, echo included.
TEST(PromptOnConsole, HiddenAnswersAreNotShownAndTheModeComesBack) {
  for (bool hidden : {true, false}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    TestConsole console;
    if (!console.Ok()) GTEST_SKIP() << TestConsole::Missing();
    DWORD before = 0;
    ASSERT_TRUE(GetConsoleMode(console.In(), &before));
    ASSERT_NE(before & ENABLE_ECHO_INPUT, 0u);
    HANDLE own = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), console.In(), GetCurrentProcess(), &own, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(own), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(console.Type(L"s3cret pass\r"));

    terminal::FdInput in(fd);
    EXPECT_TRUE(in.IsConsole());
    std::ostringstream out;
    PromptOptions options;
    options.HideInput = hidden;
    options.HideDefault = true;
    std::string answer;
    EXPECT_FALSE(Prompt("Password", {}, options, in, out).Resolve(answer));
    _close(fd);
    EXPECT_EQ(answer, "s3cret pass");
    // The prompt went to its writer; only the console's echo reaches the screen.
    EXPECT_EQ(out.str(), hidden ? "Password> \n" : "Password> ");
    EXPECT_EQ(console.Row(0), hidden ? "" : "s3cret pass");
    DWORD after = 0;
    ASSERT_TRUE(GetConsoleMode(console.In(), &after));
    EXPECT_EQ(after, before);
  }
}

TEST(PromptFromPipe, LeavesTheInputJustAfterTheAnswer) {
  int fds[2];
  ASSERT_EQ(_pipe(fds, 4096, _O_BINARY), 0);
  const std::string text = "yes\r\nnext line\n";
  ASSERT_EQ(_write(fds[1], text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  _close(fds[1]);

  terminal::FdInput in(fds[0]);
  EXPECT_FALSE(in.IsConsole());
  std::ostringstream out;
  bool answer = false;
  EXPECT_FALSE(Prompt("Sure?", {}, {}, in, out).Resolve(answer));
  EXPECT_TRUE(answer);

  char rest[64];
  int n = _read(fds[0], rest, sizeof rest);
  _close(fds[0]);
  EXPECT_EQ(std::string(rest, n > 0 ? static_cast<size_t>(n) : 0), "next line\n");
}

}  // namespace
