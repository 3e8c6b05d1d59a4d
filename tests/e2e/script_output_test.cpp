// The commands as scripts use them: list and show printing JSON alone on
// standard output, and a key handed over on standard input instead of the
// command line.
#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/rfc3339.h"
#include "e2e/config_run.h"
#include "support/config_records.h"

namespace {

using e2e::Args;
using e2e::ConfigCommands;
using e2e::Half;
using e2e::join;
using e2e::kHalves;
using e2e::Lines;
using nlohmann::ordered_json;
namespace records = testsupport::records;

const std::string kNotice =
    "\nPlugin version 1.0.62 is now available. To update run: nimbracloud plugin update sv\n\n";

class ScriptOutput : public ConfigCommands {
 protected:
  // JSON output with an update notice due: the cache is fresh, names a newer
  // version, and the notice was never shown.
  testsupport::ProcessResult runJSON(e2e::FakeConfigAPI& server, const Args& args) {
    using namespace std::chrono;
    return RunWith(args, {{"CKX_API_CS_ENDPOINT", server.URL()},
                          {"CKX_OUTPUT", "json"},
                          {"CKX_LATEST_PROD_VERSION", "1.0.62"},
                          {"CKX_LATEST_PROD_VERSION_CHECKED", rfc3339::Format(system_clock::now() - 1h, 0)},
                          {"CKX_LATEST_PROD_VERSION_INFORMED", ""}});
  }

  // Standard output holds exactly the indented JSON of `want`.
  static void expectJSON(const std::string& out, const ordered_json& want) {
    EXPECT_EQ(out, want.dump(2) + "\n");
    EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json(want)) << out;
  }
};

TEST_F(ScriptOutput, ListPrintsAJSONArrayAndEverythingElseOnTheErrorStream) {
  const std::pair<std::string, ordered_json> cases[] = {
      {"[]", ordered_json::array()},
      {"null", ordered_json::array()},
      {"[" + records::kSparse + "]", ordered_json::array({records::kSparseOutput})},
      {"[" + records::kFull + "," + records::kSparse + "]",
       ordered_json::array({records::kFullOutput, records::kSparseOutput})},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, want] : cases) {
      SCOPED_TRACE(std::string(half.word) + " " + reply);
      e2e::FakeConfigAPI fresh;
      fresh.Answer(path(half, "getConfigs"), {200, reply});
      auto r = runJSON(fresh, {half.word, "config", "list", "--cluster", "c"});
      EXPECT_EQ(r.status, 0);
      expectJSON(r.out, want);
      EXPECT_EQ(r.err, kNotice + "Listing configurations...\n\nOK\n");
      EXPECT_EQ(fresh.Lines(), Lines{"GET " + path(half, "getConfigs") + "?cluster=c"});
    }
  }
  e2e::FakeConfigAPI empty;
  auto alias = runJSON(empty, {"logging", "config", "ls", "--cluster", "c"});
  EXPECT_EQ(alias.out, "[]\n");
}

TEST_F(ScriptOutput, ShowPrintsOneJSONObjectEvenAnEmptyOne) {
  const std::pair<std::string, ordered_json> cases[] = {
      {records::kFull, records::kFullOutput},
      {"{}", records::kEmptyOutput},
  };
  for (const Half& half : kHalves) {
    for (const auto& [reply, want] : cases) {
      e2e::FakeConfigAPI fresh;
      fresh.Answer(path(half, "getConfig"), {200, reply});
      auto r = runJSON(fresh, {half.word, "config", "show", "--cluster", "c", "--instance", "i"});
      EXPECT_EQ(r.status, 0) << r.err;
      expectJSON(r.out, want);
      EXPECT_EQ(r.err, kNotice + "OK\n");
    }
  }
}

TEST_F(ScriptOutput, ARefusalLeavesStandardOutputEmpty) {
  const std::string refusal =
      R"({"incidentID":"inc-7","code":"E0042","description":"The cluster was not found.","type":"General"})";
  for (const Half& half : kHalves) {
    e2e::FakeConfigAPI fresh;
    fresh.Answer(path(half, "getConfigs"), {404, refusal});
    fresh.Answer(path(half, "getConfig"), {404, refusal});
    const std::pair<Args, std::string> commands[] = {
        {{half.word, "config", "list", "--cluster", "c"}, "Listing configurations...\n\n"},
        {{half.word, "config", "show", "--cluster", "c", "--instance", "i"}, ""},
    };
    for (const auto& [args, progress] : commands) {
      auto r = runJSON(fresh, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                kNotice + progress + "FAILED\nThe cluster was not found. (E0042)\n\nIncident ID: inc-7\n\n");
    }
  }
}

TEST_F(ScriptOutput, TheSettingsFileTurnsItOnAndOtherCommandsKeepTheirText) {
  testsupport::WriteFile(home.Join(".nimbracloud/plugins/scrutor-service/config.json"),
                         R"({"output":"json"})");
  auto list = RunOn(api, {"logging", "config", "list", "--cluster", "c"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "[]\n");
  EXPECT_EQ(list.err, "Listing configurations...\n\nOK\n");

  // The environment wins over the file.
  auto text = RunWith({"logging", "config", "list", "--cluster", "c"},
                      {{"CKX_API_CS_ENDPOINT", api.URL()}, {"CKX_OUTPUT", "text"}});
  EXPECT_EQ(text.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");

  auto create = RunOn(api, {"logging", "config", "create", "--cluster", "c", "--instance", "i"});
  EXPECT_EQ(create.status, 0);
  EXPECT_EQ(create.out, "Creating configuration...\nOK\n");
  EXPECT_EQ(create.err, "");

  // Help pages and usage errors print as they always do.
  auto help = Run({"logging", "config", "list", "-h"});
  std::filesystem::remove(home.Join(".nimbracloud/plugins/scrutor-service/config.json"));
  EXPECT_EQ(help.out, page({"logging", "config", "list"}));
  EXPECT_EQ(help.err, "");
}

TEST_F(ScriptOutput, AKeyGivenAsADashIsReadFromStandardInputAndNeverShown) {
  const std::string& secret = e2e::kKey;
  for (const Half& half : kHalves) {
    for (const std::string& input : {secret + "\n", secret + "\r\n", secret, secret + "\nextra\n"}) {
      SCOPED_TRACE(std::string(half.word) + " " + testing::PrintToString(input));
      e2e::FakeConfigAPI fresh;
      auto r = RunWith(
          join({half.word, "config", "create", "--cluster", "c", "--instance", "i"}, {half.keyFlag, "-"}),
          {{"CKX_API_CS_ENDPOINT", fresh.URL()}, {"NIMBRACLOUD_TRACE", "true"}}, input);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Creating configuration...\nOK\n");
      EXPECT_EQ(fresh.Lines(),
                Lines{"POST " + path(half, "createConfig") +
                      R"( {"cluster":"c","instance":"i","ingestionKey":")" + secret + R"("})"});
      // The trace (on the error stream) shows the mask where the key would be.
      EXPECT_NE(r.err.find("ingestionKey=[PRIVATE DATA HIDDEN]"), std::string::npos) << r.err;
    }
  }
}

TEST_F(ScriptOutput, ReplaceReadsTheKeyLineBeforeTheAnswerLine) {
  const std::string question =
      "When you run this command, the configuration for the service instance: i on cluster: c will begin to "
      "use "
      "the new ingestion key provided? [y/N]> ";
  const std::string& key = testsupport::canary::kOtherIngestionKey;
  const std::string sent = R"({"cluster":"c","instance":"i","ingestionKey":")" + key + R"("})";
  struct Case {
    Args extra;
    std::string input;
    std::string out;
    bool sent;
  };
  const Case cases[] = {
      {{}, key + "\nyes\n", question + "yes\nOK\n", true},
      {{}, key + "\n", question, false},
      {{}, key + "\nn\n", question + "n\n", false},
      {{"-f"}, key + "\n", "OK\n", true},
  };
  for (const Half& half : kHalves) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.input));
      e2e::FakeConfigAPI fresh;
      auto r =
          RunOn(fresh,
                join({half.word, "config", "replace", "--cluster", "c", "--instance", "i", half.keyFlag, "-"},
                     c.extra),
                c.input);
      EXPECT_EQ(r.out, c.out);
      if (c.sent) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(fresh.Lines(), Lines{"POST " + path(half, "modifyConfig") + " " + sent});
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "FAILED\nOperation cancelled\n\n");
        EXPECT_EQ(fresh.Lines(), Lines{});
      }
    }
  }
}

TEST_F(ScriptOutput, ADashWithoutAKeyOnStandardInputIsAUsageError) {
  const std::string tooLong = std::string(64 * 1024 + 1, 'k') + "\n";
  for (const Half& half : kHalves) {
    for (const char* verb : {"create", "replace"}) {
      for (const std::string& input : {std::string(), std::string("\n"), std::string("\r\n"), tooLong}) {
        SCOPED_TRACE(std::string(verb) + " " + std::to_string(input.size()));
        Args command = {half.word, "config", verb};
        Args flags = {"--cluster", "c", "--instance", "i", half.keyFlag, "-"};
        if (std::string(verb) == "replace") flags.push_back("-f");
        auto r = RunOn(api, join(command, flags), input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  "FAILED\nIncorrect usage. The '" + std::string(half.keyFlag) +
                      " -' flag needs the key as one line of at most 65536 bytes on standard input.\n\n");
        EXPECT_EQ(r.out, page(command));
      }
    }
  }
  EXPECT_EQ(api.Lines(), Lines{});
}

}  // namespace
