// A password typed at the Windows console: the prompt switches the
// console's echo off through its mode while the answer is read, so the
// answer never shows, and gives the mode back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/console_windows.h"
#include "support/process.h"
#include "support/test_paths.h"

namespace {

using testsupport::TestConsole;

TEST(HiddenInputOnConsole, TheTypedPasswordIsNotShownAndTheModeComesBack) {
  TestConsole console;
  if (!console.Ok()) GTEST_SKIP() << TestConsole::Missing();
  DWORD before = 0;
  ASSERT_TRUE(GetConsoleMode(console.In(), &before));
  ASSERT_NE(before & ENABLE_ECHO_INPUT, 0u);
  ASSERT_TRUE(console.Type(L"s3cret pass\r"));
  testsupport::RunOptions o;
  o.consoleInput = true;
  o.consoleOutput = true;
  o.env["NIMBRACLOUD_COLOR"] = "false";
  auto r = testsupport::RunProcess(testsupport::BesideTests(SV_HIDDEN_PROMPT), {}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // An echo would have put the answer after the prompt.
  EXPECT_EQ(console.Row(0), "Password>");
  EXPECT_EQ(console.Row(1), "got [s3cret pass]");
  DWORD after = 0;
  ASSERT_TRUE(GetConsoleMode(console.In(), &after));
  EXPECT_EQ(after, before);
}

BOOL WINAPI ignoreBreak(DWORD type) {
  return type == CTRL_BREAK_EVENT;
}

// A break while the password is read (Ctrl-Break at the console) ends the
// prompt with status 2 and gives the console its echo back.
TEST(HiddenInputOnConsole, ABreakRestoresTheModeAndEndsWithStatusTwo) {
  TestConsole console;
  if (!console.Ok()) GTEST_SKIP() << TestConsole::Missing();
  DWORD before = 0;
  ASSERT_TRUE(GetConsoleMode(console.In(), &before));
  testsupport::RunOptions o;
  o.consoleInput = true;
  o.consoleOutput = true;
  o.env["NIMBRACLOUD_COLOR"] = "false";
  o.killAfter = std::chrono::seconds(20);
  testsupport::ProcessResult r;
  std::thread run([&] { r = testsupport::RunProcess(testsupport::BesideTests(SV_HIDDEN_PROMPT), {}, o); });
  // The console's mode shows when the prompt is reading without echo.
  DWORD mode = before;
  for (int i = 0; i < 200 && (mode & ENABLE_ECHO_INPUT); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GetConsoleMode(console.In(), &mode);
  }
  EXPECT_EQ(mode & ENABLE_ECHO_INPUT, 0u) << "the prompt never switched echo off";
  // Every process of the console gets the break; this one lets it pass.
  SetConsoleCtrlHandler(ignoreBreak, TRUE);
  const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);
  if (!sent) console.Type(L"\r");  // ends the read instead
  run.join();
  SetConsoleCtrlHandler(ignoreBreak, FALSE);
  if (!sent) GTEST_SKIP() << "this console sends no break (Wine's console on a terminal refuses to)";
  EXPECT_EQ(r.status, 2) << r.err;
  DWORD after = 0;
  ASSERT_TRUE(GetConsoleMode(console.In(), &after));
  EXPECT_EQ(after, before);
}

}  // namespace
