/*
 * Tests inert::Text in its three layouts against terminal escapes, control characters, invisible
 * and bidirectional characters, and invalid UTF-8. It checks that escaping is idempotent, that
 * ordinary text in many scripts is untouched, and that escaped JSON parses to the same value. It
 * also tests Bounded and Echoed, which cut long text at a character boundary and report how many
 * bytes were dropped.
 */
#include "base/inert.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using inert::Layout;

TEST(Inert, ControlsBecomeVisibleEscapes) {
  struct Case {
    const char* name;
    std::string in;
    std::string oneLine;
    std::string lines;
    std::string output;
  } cases[] = {
      {"clipboard write (OSC 52)", "a\x1b]52;c;aGk=\x07z", "a\\x1b]52;c;aGk=\\x07z", "a\\x1b]52;c;aGk=\\x07z",
       "a\\x1b]52;c;aGk=\\x07z"},
      {"disguised link (OSC 8)", "\x1b]8;;http://x/\x1b\\here\x1b]8;;\x1b\\",
       "\\x1b]8;;http://x/\\x1b\\here\\x1b]8;;\\x1b\\", "\\x1b]8;;http://x/\\x1b\\here\\x1b]8;;\\x1b\\",
       "\\x1b]8;;http://x/\\x1b\\here\\x1b]8;;\\x1b\\"},
      {"clear screen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H", "\\x1b[2J\\x1b[H", "\\x1b[2J\\x1b[H"},
      {"carriage return alone", "good\rbad", "good\\rbad", "good\\rbad", "good\\rbad"},
      {"line ends", "a\r\nb\nc\td", "a\\r\\nb\\nc\\td", "a\r\nb\nc\td", "a\r\nb\nc\td"},
      {"NUL, BEL, backspace", std::string("a\0b\x07\x08", 5), "a\\x00b\\x07\\x08", "a\\x00b\\x07\\x08",
       "a\\x00b\\x07\\x08"},
      {"DEL", "a\x7f", "a\\u007f", "a\\u007f", "a\\u007f"},
      {"C1 CSI and NEL",
       "\xc2\x9b"
       "2J\xc2\x85",
       "\\u009b2J\\u0085", "\\u009b2J\\u0085", "\\u009b2J\\u0085"},
      {"right-to-left override",
       "abc\xe2\x80\xae"
       "fdp.exe",
       "abc\\u202efdp.exe", "abc\\u202efdp.exe", "abc\\u202efdp.exe"},
      {"other bidirectional controls", "\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c",
       "\\u202a\\u2066\\u2069\\u200e\\u200f\\u061c", "\\u202a\\u2066\\u2069\\u200e\\u200f\\u061c",
       "\\u202a\\u2066\\u2069\\u200e\\u200f\\u061c"},
      {"invisible format characters and separators",
       "prod\xe2\x80\x8b|\xe2\x81\xa0|\xef\xbb\xbf|\xe2\x80\xa8|\xe2\x80\xa9|\xe2\x81\xa4|"
       "\xf3\xa0\x80\x81\xf3\xa0\x81\xbf",
       "prod\\u200b|\\u2060|\\ufeff|\\u2028|\\u2029|\\u2064|\\udb40\\udc01\\udb40\\udc7f",
       "prod\\u200b|\\u2060|\\ufeff|\\u2028|\\u2029|\\u2064|\\udb40\\udc01\\udb40\\udc7f",
       "prod\\u200b|\\u2060|\\ufeff|\\u2028|\\u2029|\\u2064|\\udb40\\udc01\\udb40\\udc7f"},
      {"invalid UTF-8", "a\xff\xc3(\xed\xa0\x80\xe2\x82",
       "a\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
       "a\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
       "a\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"our colours", "\x1b[36;1mname\x1b[0m \x1b[1mB\x1b[0m", "\\x1b[36;1mname\\x1b[0m \\x1b[1mB\\x1b[0m",
       "\\x1b[36;1mname\\x1b[0m \\x1b[1mB\\x1b[0m", "\x1b[36;1mname\x1b[0m \x1b[1mB\x1b[0m"},
      {"hidden and reverse text are no colours", "\x1b[8mx\x1b[7my\x1b[31;8mz\x1b[m",
       "\\x1b[8mx\\x1b[7my\\x1b[31;8mz\\x1b[m", "\\x1b[8mx\\x1b[7my\\x1b[31;8mz\\x1b[m",
       "\\x1b[8mx\\x1b[7my\\x1b[31;8mz\\x1b[m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inert::Text(c.in, Layout::OneLine), c.oneLine) << c.name;
    EXPECT_EQ(inert::Text(c.in, Layout::Lines), c.lines) << c.name;
    EXPECT_EQ(inert::Text(c.in, Layout::Output), c.output) << c.name;
    // Nothing is escaped twice.
    for (Layout l : {Layout::OneLine, Layout::Lines, Layout::Output}) {
      std::string once = inert::Text(c.in, l);
      EXPECT_EQ(inert::Text(once, l), once) << c.name;
    }
  }
}

TEST(Inert, OrdinaryTextOfEveryLanguageIsUnchanged) {
  const char* texts[] = {
      "Instance name: logs-eu (Zeile \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f)",  // German
      "Configuraci\xc3\xb3n \xc2\xbf"
      "eliminar? \xc3\xb1",                                                  // Spanish
      "Cl\xc3\xa9 d'ingestion \xc2\xab priv\xc3\xa9 \xc2\xbb \xe2\x80\xa6",  // French, guillemets
      "Non \xc3\xa8 stato possibile: l\xe2\x80\x99istanza",                  // Italian
      "\xe6\xa7\x8b\xe6\x88\x90\xe3\x82\x92\xe5\x89\x8a\xe9\x99\xa4\xe3\x81\x97\xe3\x81\xbe\xe3\x81"
      "\x99",                                                           // Japanese
      "\xea\xb5\xac\xec\x84\xb1\xec\x9d\x84 \xec\x82\xad\xec\xa0\x9c",  // Korean
      "\xe9\x9b\x86\xe7\xbe\xa4\xef\xbc\x9a\xe9\x85\x8d\xe7\xbd\xae",   // Chinese, full-width colon
      "Configura\xc3\xa7\xc3\xa3o n\xc3\xa3o encontrada",               // Portuguese
      "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb e\xcc\x81",         // ZWJ emoji, combining mark
      "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8c\xe0\xa4\xb7 \xe2\x9d\xa4\xef\xb8\x8f",  // ZWNJ, variation
                                                                                    // selector
      "back\\slash %s {{.Name}}",
  };
  for (const char* t : texts) {
    // The last text shows that backslashes, percent signs and braces are not escaped either.
    for (Layout l : {Layout::OneLine, Layout::Lines, Layout::Output}) EXPECT_EQ(inert::Text(t, l), t);
  }
}

TEST(Inert, JSONTextStaysTheSameJSON) {
  // What a JSON writer leaves raw (DEL, C1 and bidirectional controls) is
  // escaped the way JSON writes it, so the text keeps its values.
  nlohmann::json value = {
      {"name", "a\x7f\xc2\x85\xe2\x80\xae\\\xe2\x80\xaez\x1b\xe2\x80\x8b\xf3\xa0\x80\x81"}, {"n", 1}};
  std::string text = value.dump(2);
  std::string shown = inert::Text(text, Layout::Output);
  EXPECT_NE(shown, text);
  EXPECT_EQ(nlohmann::json::parse(shown), value);
}

TEST(Inert, BoundedCutsAtACharacterAndSaysHowMuch) {
  EXPECT_EQ(inert::Bounded("abcdef", 6), "abcdef");
  EXPECT_EQ(inert::Bounded("abcdef", 4), "abcd... (2 more bytes)");
  // A cut inside a character moves back to its start.
  EXPECT_EQ(inert::Bounded("ab\xe6\xa7\x8b"
                           "cd",
                           4),
            "ab... (5 more bytes)");
  std::string body(100000, 'x');
  // The count of dropped bytes is taken before escaping: 100000 x's plus the 4 raw bytes of the
  // escape give 100004. The escape lies entirely in the dropped part.
  std::string echoed = inert::Echoed(body + "\x1b[2J");
  EXPECT_EQ(echoed, std::string(inert::kEchoLimit, 'x') + "... (" +
                        std::to_string(100004 - inert::kEchoLimit) + " more bytes)");
  // Echoed keeps line ends and escapes the clear-screen sequence.
  EXPECT_EQ(inert::Echoed("line 1\nline\x1b[2J 2"), "line 1\nline\\x1b[2J 2");
}

}  // namespace
