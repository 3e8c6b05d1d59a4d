// Runs the executable under different host and system locales and checks that
// help pages and status words come out in the language chosen for the run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/template.h"
#include "plugin/i18n/i18n.h"
#include "sdk/i18n/shared_i18n.h"
#include "support/process.h"
#include "support/test_support.h"

namespace {

using testsupport::ProcessResult;

// What a catalog built into the executable says for an id.
std::string catalogText(const std::string& asset, const std::string& id) {
  auto bytes = asset.rfind("plugin/", 0) == 0 ? i18n::Asset(asset) : sdki18n::Asset(asset);
  if (!bytes.ok()) throw std::runtime_error(bytes.error().Message());
  for (const auto& e : nlohmann::json::parse(bytes.value())) {
    if (e["id"] == id) return e["translation"];
  }
  throw std::runtime_error("no entry " + id + " in " + asset);
}

std::string pluginText(const std::string& locale, const std::string& id) {
  return catalogText("plugin/i18n/resources/" + locale + ".all.json", id);
}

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

TEST(I18nEndToEnd, HelpPageSpeaksTheChosenLanguage) {
  struct Case {
    std::string hostLocale, lang, catalog;
  };
  const Case cases[] = {
      {"fr_FR", "de_DE.UTF-8", "fr_FR"},  // the host's setting wins over the system
      {"", "pt_PT.UTF-8", "pt_BR"},       // no such catalog: the language decides
      {"", "C", "en_US"},
      {"sv_SE", "ja_JP.UTF-8", "ja_JP"},  // a host locale with no catalog leaves it to the system
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostLocale + " / " + c.lang);
    ProcessResult r = runSv({"help"}, c.hostLocale, c.lang);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    for (const char* heading : {"NAME:", "USAGE:", "COMMANDS:"}) {
      EXPECT_NE(std::find(out.begin(), out.end(), pluginText(c.catalog, heading)), out.end())
          << heading << "\n"
          << r.out;
    }
    auto logging = std::find(out.begin(), out.end(), pluginText(c.catalog, "Logging Commands") + ":");
    auto monitoring = std::find(out.begin(), out.end(), pluginText(c.catalog, "Monitoring Commands") + ":");
    ASSERT_NE(logging, out.end()) << r.out;
    ASSERT_NE(monitoring, out.end()) << r.out;
    EXPECT_LT(logging, monitoring) << "the logging category comes first in every language";
  }
  EXPECT_NE(pluginText("fr_FR", "NAME:"), "NAME:");
}

// Both translators choose the same language for any spelling of the host's
// setting, whatever the system's locale says.
TEST(I18nEndToEnd, FailureComesInTheHostLanguage) {
  const std::pair<std::string, std::string> cases[] = {
      {"fr_FR", "fr_FR"},       {"fr_fr", "fr_FR"}, {"fr-FR", "fr_FR"},
      {"de_DE.UTF-8", "de_DE"}, {"de_AT", "de_DE"}, {"zh_HK", "zh_Hant"},
  };
  for (const auto& [hostLocale, catalog] : cases) {
    SCOPED_TRACE(hostLocale);
    ProcessResult r = runSv({"logging", "config", "list"}, hostLocale, "ja_JP.UTF-8");
    EXPECT_EQ(r.status, 2);
    std::vector<std::string> err = lines(r.err);
    const std::string failed = catalogText("i18n/resources/" + catalog + ".all.json", "FAILED");
    EXPECT_NE(failed, "FAILED");
    EXPECT_NE(std::find(err.begin(), err.end(), failed), err.end()) << r.err;
    const std::string required = base::FillTemplate(
        pluginText(catalog, "The '--{{.FlagName}} < {{.Description}} >' flag is required."),
        {{"FlagName", "cluster"}});
    EXPECT_NE(r.err.find(required.substr(0, required.find("{{.Description}}"))), std::string::npos) << r.err;
  }
}

}  // namespace
