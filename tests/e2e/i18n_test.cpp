// Runs the executable under different host and system locales and checks that
// help pages and status words come out in the language chosen for the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::ProcessResult;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs "sv <args>" the way the host does, with the host configuration naming
// hostLocale (none when empty) and the operating system's locale in LANG.
ProcessResult runSv(const std::vector<std::string>& args, const std::string& hostLocale,
                    const std::string& lang) {
  testsupport::TempDir dir;
  if (!hostLocale.empty())
    testsupport::WriteFile(dir.Join("config.json"), R"({"Locale": ")" + hostLocale + "\"}");
  testsupport::RunOptions opts;
  opts.env = {
      {"HOME", dir.Path()},
      {"NIMBRACLOUD_CONFIG_HOME", dir.Path()},
      {"NIMBRACLOUD_CLI", "nimbracloud"},
      {"NIMBRACLOUD_PLUGIN_NAMESPACE", "sv"},
      {"NIMBRACLOUD_COLOR", "false"},
      // The update check must never leave this machine.
      {"CKX_PLUGIN_REPO_URL", "http://127.0.0.1:9/"},
      {"LANG", lang},
  };
  return testsupport::RunProcess(testsupport::PluginExecutable(), args, opts);
}

// The words are written out here rather than taken from the catalogs, so a
// wrong translation or a wrong catalog choice fails.
TEST(I18nEndToEnd, HelpPageSpeaksTheChosenLanguage) {
  struct Words {
    std::string name, usage, commands, logging, monitoring;
  };
  const Words french{"NOM :", "UTILISATION :", "COMMANDES :", "Commandes de journalisation",
                     "Commandes de surveillance"};
  const Words brazilian{"NOME:", "USO:", "COMANDOS:", "Comandos de criação de logs",
                        "Comandos de monitoramento"};
  const Words english{"NAME:", "USAGE:", "COMMANDS:", "Logging Commands", "Monitoring Commands"};
  const Words japanese{"名前:", "使用法:", "コマンド:", "ロギング・コマンド", "モニタリング・コマンド"};
  struct Case {
    std::string hostLocale, lang;
    Words words;
    bool systemDecides;  // whether LANG chooses the language
  };
  const Case cases[] = {
      {"fr_FR", "de_DE.UTF-8", french, false},  // the host's setting wins over the system
      {"ja_JP", "C", japanese, false},
      {"", "pt_PT.UTF-8", brazilian, true},  // no such catalog: the language decides
      {"", "C", english, true},
      {"sv_SE", "ja_JP.UTF-8", japanese, true},  // a host locale with no catalog leaves it to the system
  };
  for (const Case& c : cases) {
    if (c.systemDecides && !testsupport::LanguageFromEnvironment()) continue;
    SCOPED_TRACE(c.hostLocale + " / " + c.lang);
    ProcessResult r = runSv({"help"}, c.hostLocale, c.lang);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    for (const std::string& heading : {c.words.name, c.words.usage, c.words.commands}) {
      EXPECT_NE(std::find(out.begin(), out.end(), heading), out.end()) << heading << "\n" << r.out;
    }
    auto logging = std::find(out.begin(), out.end(), c.words.logging + ":");
    auto monitoring = std::find(out.begin(), out.end(), c.words.monitoring + ":");
    ASSERT_NE(logging, out.end()) << r.out;
    ASSERT_NE(monitoring, out.end()) << r.out;
    EXPECT_LT(logging, monitoring) << "the logging category comes first in every language";
  }
}

// Both translators choose the same language for any spelling of the host's
// setting, whatever the system's locale says.
TEST(I18nEndToEnd, FailureComesInTheHostLanguage) {
  const std::string french =
      "ÉCHEC\nSyntaxe incorrecte. L'option '--cluster < nom ou ID du cluster >' est obligatoire.\n\n";
  const std::string german =
      "FEHLGESCHLAGEN\nFalsche Verwendung. Das Flag '--cluster < Clustername oder -ID >' ist "
      "erforderlich.\n\n";
  const std::string chinese = "失敗\n用法不正確。 '--cluster < 叢集名稱或 ID >' 旗標是必要的。\n\n";
  const std::pair<std::string, std::string> cases[] = {
      {"fr_FR", french},       {"fr_fr", french}, {"fr-FR", french},
      {"de_DE.UTF-8", german}, {"de_AT", german}, {"zh_HK", chinese},
  };
  for (const auto& [hostLocale, expected] : cases) {
    SCOPED_TRACE(hostLocale);
    ProcessResult r = runSv({"logging", "config", "list"}, hostLocale, "ja_JP.UTF-8");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, expected);
  }
}

}  // namespace
