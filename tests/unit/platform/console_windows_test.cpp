// What only a Windows console shows: its output code page, which decides the
// width of characters of ambiguous East Asian width, and its text
// attributes, which colour escapes become.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/console_colors_windows.h"
#include "support/console_windows.h"

namespace {

using testsupport::TestConsole;

TEST(ConsoleWindows, EastAsianCodePagesMakeAmbiguousCharactersWide) {
  TestConsole console;
  if (!console.Ok()) GTEST_SKIP() << TestConsole::Missing();
  const std::pair<UINT, bool> cases[] = {
      {932, true}, {936, true}, {949, true}, {950, true}, {437, false}, {1252, false}, {65001, false},
  };
  for (const auto& [codePage, wide] : cases) {
    ASSERT_TRUE(SetConsoleOutputCP(codePage)) << codePage;
    EXPECT_EQ(platform::EastAsianAmbiguousIsWide(), wide) << codePage;
  }
  // EUC-JP is no code page a console takes, on Windows or under Wine; where
  // one does, it counts as East Asian too.
  if (SetConsoleOutputCP(51932)) {
    EXPECT_TRUE(platform::EastAsianAmbiguousIsWide());
  }
}

constexpr WORD kRed = FOREGROUND_RED, kGreen = FOREGROUND_GREEN, kBlue = FOREGROUND_BLUE;
constexpr WORD kBright = FOREGROUND_INTENSITY;

// Each colour of the terminal UI, written between plain text: the escapes
// leave no character on the screen, the text between them takes the
// colour, and the reset gives back the console's own attributes.
TEST(ConsoleWindows, ColourEscapesBecomeTheConsolesAttributes) {
  TestConsole console;
  if (!console.Ok()) GTEST_SKIP() << TestConsole::Missing();
  const WORD plain = console.Attributes();
  const WORD foreground = kRed | kGreen | kBlue;
  const std::pair<std::wstring, WORD> cases[] = {
      {L"31;1", kRed | kBright},
      {L"32;1", kGreen | kBright},
      {L"33;1", kRed | kGreen | kBright},
      {L"35;1", kRed | kBlue | kBright},
      {L"36;1", kGreen | kBlue | kBright},
      {L"1", static_cast<WORD>(plain | kBright)},
      {L"", plain},
  };
  platform::ConsoleColorWriter writer(console.Out());
  std::wstring text;
  std::string shown;
  for (const auto& c : cases) {
    text += L"\x1b[" + c.first + L"mX\x1b[0m.";
    shown += "X.";
  }
  // Escapes of no colour take nothing either; a lone escape character is text.
  text += L"\x1b[2K|\x1bz";
  ASSERT_TRUE(writer.Write(text));
  EXPECT_EQ(console.Row(0), shown + "|\x1bz");
  std::vector<WORD> attrs = console.AttributesAt(0, 0, shown.size());
  ASSERT_EQ(attrs.size(), shown.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const WORD want = static_cast<WORD>((plain & ~(foreground | kBright)) | cases[i].second);
    EXPECT_EQ(attrs[2 * i], cases[i].first.empty() ? plain : want) << "escape [" << i << "]";
    EXPECT_EQ(attrs[2 * i + 1], plain) << "after escape [" << i << "]";
  }
}

TEST(ConsoleWindows, AnEscapeCutByAFlushWaitsForItsEnd) {
  const std::pair<std::string, size_t> cases[] = {
      {"text", 0},
      {"text\x1b", 1},
      {"text\x1b[", 2},
      {"text\x1b[31;", 5},
      {"text\x1b[31;1m", 0},
      {"text\x1bz", 0},
      {"\x1b[" + std::string(20, '1'), 0},
  };
  for (const auto& [text, tail] : cases) {
    EXPECT_EQ(platform::ConsoleColorWriter::IncompleteEscape(text), tail) << text.substr(4);
  }
}

}  // namespace
