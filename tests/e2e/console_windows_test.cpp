// The executable on a Windows console: tables measured in the columns its
// code page shows, and colours shown as the console's own attributes
// whether or not it interprets escapes itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/strings.h"
#include "e2e/config_run.h"
#include "support/console_windows.h"

namespace {

using e2e::ConfigCommands;
using testsupport::TestConsole;

// Fifteen Greek letters, of ambiguous East Asian width, name the first
// instance: the column after the names starts after 15 columns plus the
// gap on most consoles, after 30 plus the gap on an East Asian one.
const std::string kGreek = "ααααααααααααααα";

class OnConsole : public ConfigCommands {
 protected:
  testsupport::ProcessResult ListOn(e2e::FakeConfigAPI& server, testsupport::RunOptions o) {
    o.env["CKX_API_CS_ENDPOINT"] = server.URL();
    o.env["IAM_ENDPOINT"] = server.URL();
    o.env["https_proxy"] = o.env["HTTPS_PROXY"] = "http://127.0.0.1:9";
    return Run({"logging", "config", "list", "--cluster", "c"}, o);
  }
  void AnswerTwoRecords(e2e::FakeConfigAPI& server) {
    server.Answer(path(e2e::kHalves[0], "getConfigs"),
                  {200, R"([{"instanceName":")" + kGreek +
                            R"(","instanceId":"id-a"},)"
                            R"({"instanceName":"x","instanceId":"id-b"}])"});
  }
};

TEST_F(OnConsole, AmbiguousCharactersCountTwoUnderAnEastAsianCodePage) {
  TestConsole console;
  if (!console.Ok()) GTEST_SKIP() << TestConsole::Missing();
  const std::pair<UINT, size_t> cases[] = {{437, 15}, {1252, 15}, {65001, 15}, {932, 30},
                                           {936, 30}, {949, 30},  {950, 30}};
  for (const auto& [codePage, nameWidth] : cases) {
    SCOPED_TRACE(codePage);
    ASSERT_TRUE(SetConsoleOutputCP(codePage));
    e2e::FakeConfigAPI server;
    AnswerTwoRecords(server);
    testsupport::RunOptions o;
    o.inConsole = true;
    auto r = ListOn(server, o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = strs::Split(r.out, "\n");
    ASSERT_EQ(lines.size(), 7u) << r.out;
    // Byte offsets in the header, the Greek row (the widest name, so no
    // padding; each letter two bytes) and the short row.
    EXPECT_EQ(lines[3].find("Instance ID"), nameWidth + 3) << lines[3];
    EXPECT_EQ(lines[4].find("id-a"), kGreek.size() + 3) << lines[4];
    EXPECT_EQ(lines[5].find("id-b"), nameWidth + 3) << lines[5];
  }
}

// What reaches the screen of a console: no escape character, and the
// colours of the status word and the table as the console's attributes.
TEST_F(OnConsole, ColoursAreTheConsolesAttributes) {
  TestConsole console;
  if (!console.Ok()) GTEST_SKIP() << TestConsole::Missing();
  const WORD plain = console.Attributes();
  const WORD bright = FOREGROUND_INTENSITY;
  const WORD others = plain & ~(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY);
  struct Case {
    std::optional<std::string> color;
    bool on;
  };
  // Standard output is the console, so colours are on unless switched off.
  const Case cases[] = {{std::nullopt, true}, {"true", true}, {"false", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color.value_or("unset"));
    TestConsole screen;
    e2e::FakeConfigAPI server;
    AnswerTwoRecords(server);
    testsupport::RunOptions o;
    o.consoleOutput = true;
    o.env["NIMBRACLOUD_COLOR"] = c.color;
    o.env["VELMORA_COLOR"] = std::nullopt;
    auto r = ListOn(server, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(screen.Row(0), "Listing configurations...");
    EXPECT_EQ(screen.Row(2), "OK");
    EXPECT_EQ(screen.Row(3).rfind("Instance name", 0), 0u) << screen.Row(3);
    // The header may be wider than the screen and take two rows.
    short last = 4;
    while (last < 10 && screen.Row(last).rfind("x ", 0) != 0) ++last;
    ASSERT_LT(last, 10) << "no row of the second record";
    for (short y = 0; y <= last; ++y) EXPECT_EQ(screen.Row(y).find('\x1b'), std::string::npos) << y;

    const WORD green = others | FOREGROUND_GREEN | bright;
    const WORD cyan = others | FOREGROUND_GREEN | FOREGROUND_BLUE | bright;
    EXPECT_EQ(screen.AttributesAt(0, 0, 1), std::vector<WORD>{plain});
    EXPECT_EQ(screen.AttributesAt(2, 0, 3),
              (std::vector<WORD>{c.on ? green : plain, c.on ? green : plain, plain}));
    EXPECT_EQ(screen.AttributesAt(3, 0, 1),
              std::vector<WORD>{c.on ? static_cast<WORD>(plain | bright) : plain});
    EXPECT_EQ(screen.AttributesAt(last, 0, 2), (std::vector<WORD>{c.on ? cyan : plain, plain}));
  }
}

}  // namespace
