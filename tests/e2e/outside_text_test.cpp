// Text from outside reaches the terminal and the trace inert: a reply can
// neither steer the terminal (clipboard, links, clearing, overwriting,
// reordering) nor flood it.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/config_run.h"
#include "support/config_records.h"

namespace {

using e2e::ConfigCommands;
using nlohmann::json;

// Clipboard write, disguised link, carriage return over a line, line feed,
// right-to-left override, C1 control sequence introducer and DEL.
const std::string kClipboard = "logs\x1b]52;c;aGk=\x07";
const std::string kLink = "\x1b]8;;http://evil.example/\x1b\\id-1\x1b]8;;\x1b\\";
const std::string kOverwrite = "crn:a\rOK";
const std::string kNamespace = "ns\nFAILED";
const std::string kReversed =
    "inst\xe2\x80\xae"
    "fdp.exe";
const std::string kCSI =
    "\xc2\x9b"
    "2J\x7f";

json config(const std::string& name, const std::string& id, const std::string& crn, const std::string& ns) {
  return {{"instanceName", name}, {"instanceId", id},         {"crn", crn},
          {"agentNamespace", ns}, {"privateEndpoint", false}, {"discoveredAgent", false}};
}

bool hasRawControl(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xa0) return true;
    if (s.compare(i, 3, "\xe2\x80\xae") == 0) return true;
  }
  return false;
}

TEST_F(ConfigCommands, HostileReplyFieldsAreShownAsEscapesInTables) {
  const auto& half = e2e::kHalves[0];
  api.Answer(
      path(half, "getConfigs"),
      {200, json::array({config(kClipboard, kLink, kOverwrite, kNamespace), config(kReversed, kCSI, "", "")})
                .dump()});
  auto list = RunOn(api, {half.word, "config", "list", "--cluster", "c"});
  EXPECT_EQ(list.status, 0) << list.err;
  // Columns are as wide as the escapes that stand for the controls.
  auto sp = [](size_t n) { return std::string(n, ' '); };
  EXPECT_EQ(list.out,
            "Listing configurations...\n\nOK\n"
            "Instance name" +
                sp(12) + "Instance ID" + sp(42) + "CRN" + sp(9) +
                "Agent Namespace   Private Endpoint   Discovered Agent   \n"
                "logs\\x1b]52;c;aGk=\\x07   \\x1b]8;;http://evil.example/\\x1b\\id-1\\x1b]8;;\\x1b\\   "
                "crn:a\\rOK   ns\\nFAILED" +
                sp(8) + "false" + sp(14) +
                "false   \n"
                "inst\\u202efdp.exe" +
                sp(8) + "\\u009b2J\\u007f" + sp(39 + 12 + 18) + "false" + sp(14) + "false   \n");
  EXPECT_EQ(list.err, "");

  api.Answer(path(half, "getConfig"), {200, config(kClipboard, kLink, kOverwrite, kNamespace).dump()});
  auto show = RunOn(api, {half.word, "config", "show", "--cluster", "c", "--instance", "i"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(show.out,
            "OK\n" + testsupport::records::Detail("logs\\x1b]52;c;aGk=\\x07",
                                                  "\\x1b]8;;http://evil.example/\\x1b\\id-1\\x1b]8;;\\x1b\\",
                                                  "crn:a\\rOK", "ns\\nFAILED", "false", "false"));

  api.Answer(path(half, "removeConfig"),
             {200, json{{"message", "deleted\x1b[2J\x1b[H" + kReversed}, {"level", "info\r"}}.dump()});
  auto del = RunOn(api, {half.word, "config", "delete", "--cluster", "c", "--instance", "i", "-f"});
  EXPECT_EQ(del.status, 0) << del.err;
  EXPECT_EQ(del.out,
            "              \n"
            "Message:   deleted\\x1b[2J\\x1b[Hinst\\u202efdp.exe   \n"
            "Level:     info\\r   \n"
            "OK\n");
}

// A script reading JSON gets the values the service sent, in valid JSON
// that no terminal acts on.
TEST_F(ConfigCommands, JSONOutputKeepsTheValuesAndStaysInert) {
  const auto& half = e2e::kHalves[0];
  json reply =
      json::array({config(kClipboard, kLink, kOverwrite, kNamespace), config(kReversed, kCSI, "", "")});
  api.Answer(path(half, "getConfigs"), {200, reply.dump()});
  auto r = RunWith({half.word, "config", "list", "--cluster", "c"},
                   {{"CKX_API_CS_ENDPOINT", api.URL()}, {"CKX_OUTPUT", "json"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(hasRawControl(r.out)) << r.out;
  json got = json::parse(r.out);
  ASSERT_EQ(got.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    for (const char* key : {"instanceName", "instanceId", "crn", "agentNamespace"}) {
      EXPECT_EQ(got[i][key], reply[i][key]) << key;
    }
  }
}

TEST_F(ConfigCommands, ErrorBodiesAreInertAndBounded) {
  const auto& half = e2e::kHalves[0];
  const std::string read = path(half, "getConfigs");
  api.Answer(read, {404, json{{"incidentID", "inc\x1b]52;c;aGk=\x07"},
                              {"code", "E1\r"},
                              {"description",
                               "Not\x1b[2J here.\nSee\tthe docs \xe2\x80\xae"
                               "cba"},
                              {"type", "General"}}
                             .dump()});
  auto described = RunOn(api, {half.word, "config", "list", "--cluster", "c"});
  EXPECT_EQ(described.status, 1);
  EXPECT_EQ(described.err,
            "FAILED\nNot\\x1b[2J here.\nSee\tthe docs \\u202ecba (E1\\r)\n\nIncident ID: "
            "inc\\x1b]52;c;aGk=\\x07\n\n");

  // A body that is not JSON is echoed, cut to 4 KiB with a note.
  const std::string page = "\x1b[2J\x1b]8;;http://evil.example/\x1b\\" + std::string(100000, 'x');
  api.Answer(read, {500, page, "application/octet-stream"});
  auto raw = RunOn(api, {half.word, "config", "list", "--cluster", "c"});
  EXPECT_EQ(raw.status, 1);
  const std::string shown = "\\x1b[2J\\x1b]8;;http://evil.example/\\x1b\\" +
                            std::string(4096 - (page.size() - 100000), 'x') + "... (" +
                            std::to_string(page.size() - 4096) + " more bytes)";
  EXPECT_EQ(raw.err, "FAILED\nError response from server. Status code: 500; message: " + shown + "\n\n");

  // The trace's copy of a reply is inert too.
  api.Answer(read, {502, "down\x1b]52;c;aGk=\x07\r", "text/plain"});
  auto traced = RunWith({half.word, "config", "list", "--cluster", "c"},
                        {{"CKX_API_CS_ENDPOINT", api.URL()}, {"NIMBRACLOUD_TRACE", "true"}});
  EXPECT_EQ(traced.status, 1);
  EXPECT_NE(traced.err.find("Raw error contents from server: Error response from server. Status code: 502; "
                            "message: down\\x1b]52;c;aGk=\\x07\\r\n"),
            std::string::npos)
      << traced.err;
  EXPECT_EQ(traced.err.find('\x1b'), std::string::npos);
}

// A colour escape from outside is a control like any other: only the
// program's own words may colour a line. The same for the characters that
// show nothing: "prod" and "prod" with a zero-width space look alike.
TEST_F(ConfigCommands, OutsideColourEscapesAndInvisibleCharactersAreShownAsEscapes) {
  const auto& half = e2e::kHalves[0];
  const std::string red = "\x1b[31m";
  const std::string shownRed = "\\x1b[31m";
  const std::string removed = path(half, "removeConfig");
  const e2e::Args del = {half.word, "config", "delete", "--cluster", "c" + red, "--instance", "i"};

  // A reply header, quoted by the trace in "Request failed with error".
  api.Answer(removed, {500, "down", "application/x" + red + "y"});
  auto traced =
      RunWith(e2e::join(del, {"-f"}), {{"CKX_API_CS_ENDPOINT", api.URL()}, {"NIMBRACLOUD_TRACE", "true"}});
  EXPECT_EQ(traced.status, 1);
  EXPECT_NE(traced.err.find("Request failed with error: "), std::string::npos) << traced.err;
  EXPECT_NE(traced.err.find("application/x" + shownRed + "y"), std::string::npos) << traced.err;
  EXPECT_NE(traced.err.find("cluster=c" + shownRed + " "), std::string::npos) << traced.err;
  EXPECT_EQ(traced.err.find('\x1b'), std::string::npos) << traced.err;

  // A failure quoting a setting: the CA bundle's path.
  auto bundle = RunWith(e2e::join(del, {"-f"}), {{"CKX_API_CS_ENDPOINT", api.URL()},
                                                 {"CKX_CA_BUNDLE", home.Join("ca" + red + ".pem")}});
  EXPECT_EQ(bundle.status, 1);
  EXPECT_NE(bundle.err.find("the CA certificate file '" + home.Join("ca" + shownRed + ".pem") + "'"),
            std::string::npos)
      << bundle.err;
  EXPECT_EQ(bundle.err.find('\x1b'), std::string::npos) << bundle.err;

  // Names from the command line in a question, and a piped answer echoed.
  auto asked = RunOn(api, del, "n" + red + "\n");
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.out.find("cluster: c" + shownRed + "?"), std::string::npos) << asked.out;
  EXPECT_NE(asked.out.find("n" + shownRed + "\n"), std::string::npos) << asked.out;
  EXPECT_EQ((asked.out + asked.err).find('\x1b'), std::string::npos) << asked.out << asked.err;

  // A command name that does not exist.
  auto unknown = RunOn(api, {half.word, "config", "l" + red});
  EXPECT_NE(unknown.err.find("l" + shownRed + "'"), std::string::npos) << unknown.err;
  EXPECT_EQ((unknown.out + unknown.err).find('\x1b'), std::string::npos) << unknown.err;

  // Characters that show nothing, and the line and paragraph separators.
  api.Answer(
      path(half, "getConfig"),
      {200, config("prod\xe2\x80\x8b", "id\xef\xbb\xbf", "crn\xe2\x80\xa8", "ns\xf3\xa0\x80\x81").dump()});
  auto show = RunOn(api, {half.word, "config", "show", "--cluster", "c", "--instance", "i"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(show.out, "OK\n" + testsupport::records::Detail("prod\\u200b", "id\\ufeff", "crn\\u2028",
                                                            "ns\\udb40\\udc01", "false", "false"));
}

}  // namespace
