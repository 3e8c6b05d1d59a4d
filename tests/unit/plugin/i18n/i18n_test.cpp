/*
 * Tests how the plug-in picks and applies a message language. supportedLocale and
 * defaultLocaleForLang map a locale spelling or a bare language onto catalog names. chooseLocale
 * combines the host's locale with what a Detector reports from the system. initWithLocale loads
 * one catalog into a translate function, which SetTranslate installs for Translate. The I18n
 * fixture resets the plug-in translator and the shared translator before and after each test
 * because both are process-wide state.
 */
#include "plugin/i18n/i18n.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "sdk/i18n/shared_i18n.h"

namespace {

// Reports fixed strings, so locale choice is tested without the process environment.
class FakeDetector : public detection::Detector {
 public:
  FakeDetector(std::string locale, std::string language)
      : locale_(std::move(locale)), language_(std::move(language)) {}
  std::string DetectLanguage() const override { return language_; }
  std::string DetectLocale() const override { return locale_; }

 private:
  std::string locale_, language_;
};

class I18n : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    i18n::ResetForTests();
    sdki18n::ResetForTests();
  }
};

// Reads an id's raw translation straight from an embedded catalog, for comparison with what the
// translator produces; it throws if the catalog or the id is absent.
std::string translationIn(const std::string& locale, const std::string& id) {
  auto bytes = i18n::Asset("plugin/i18n/resources/" + locale + ".all.json");
  if (!bytes.ok()) throw std::runtime_error(bytes.error().Message());
  for (const auto& e : nlohmann::json::parse(bytes.value())) {
    if (e["id"] == id) return e["translation"];
  }
  throw std::runtime_error("no entry " + id);
}

TEST(Locale, SupportedLocaleMatchesCatalogNamesAndAliases) {
  const std::pair<std::string, std::string> cases[] = {
      {"de-de", "de_DE"},   {"zh-hans", "zh_Hans"},
      {"fr_FR", "fr_FR"},   {"ZH-HANT", "zh_Hant"},
      {"zh-TW", "zh_Hant"}, {"zh-HK", "zh_Hant"},
      {"zh-CN", "zh_Hans"}, {"zh-SG", "zh_Hans"},
      {"ja-JA", "ja_JP"},   {"pt-PT", ""},
      {"en-GB", ""},        {"zh-Hant-TW", ""},
      {"sv-SE", ""},        {"", ""},
  };
  // Letter case and "-" versus "_" do not matter, Chinese regions map to the Hans or Hant catalog,
  // and ja-JA gives ja_JP. A locale without a catalog, or one with an extra subtag, gives an empty
  // string.
  for (const auto& [in, want] : cases) EXPECT_EQ(i18n::supportedLocale(in), want) << in;
}

// Only a two-letter language code matches, in either case: pt picks pt_BR and zh picks zh_Hans,
// while unknown or longer codes give empty.
TEST(Locale, DefaultLocaleForLangTakesTheFirstCatalogOfATwoLetterLanguage) {
  const std::pair<std::string, std::string> cases[] = {{"pt", "pt_BR"}, {"zh", "zh_Hans"}, {"en", "en_US"},
                                                       {"EN", "en_US"}, {"sv", ""},        {"eng", ""},
                                                       {"", ""}};
  for (const auto& [in, want] : cases) EXPECT_EQ(i18n::defaultLocaleForLang(in), want) << in;
}

TEST(Locale, ChooseLocalePrefersTheHostThenTheSystemThenEnglish) {
  struct Case {
    std::optional<std::string> host;  // nullopt: no plug-in context
    std::string sysLocale, sysLanguage, want;
  };
  // Without a host context the result is always English. A host locale that names a catalog wins;
  // otherwise the system locale is tried, then the default catalog of the system language, then
  // en_US. For example, zh-Hant-TW names no catalog, so its language zh gives zh_Hans.
  const Case cases[] = {
      {std::nullopt, "fr-FR", "fr", "en_US"},
      {"fr_FR", "de-DE", "de", "fr_FR"},
      {"zh_Hant", "", "", "zh_Hant"},
      {"", "zh-TW", "zh", "zh_Hant"},
      {"", "zh-CN", "zh", "zh_Hans"},
      {"", "zh-SG", "zh", "zh_Hans"},
      {"", "zh-HK", "zh", "zh_Hant"},
      {"", "pt-PT", "pt", "pt_BR"},
      {"", "pt_PT", "pt", "pt_BR"},
      {"", "en-GB", "en", "en_US"},
      {"", "sv-SE", "sv", "en_US"},
      {"", "zh-Hant-TW", "zh", "zh_Hans"},
      {"", "de_AT", "de", "de_DE"},
      {"", "", "", "en_US"},
      // A host locale that names no catalog is treated like an empty one.
      {"sv_SE", "ja-JP", "ja", "ja_JP"},
      {"../../etc", "", "", "en_US"},
      // Any spelling of a catalog's locale chooses it, as the shared
      // translator would: other letter case, "-", a codeset, a region.
      {"fr-FR", "ko-KR", "ko", "fr_FR"},
      {"fr_fr", "ko-KR", "ko", "fr_FR"},
      {"de_DE.UTF-8", "ko-KR", "ko", "de_DE"},
      {"de_AT", "ko-KR", "ko", "de_DE"},
      {"zh_HK", "ko-KR", "ko", "zh_Hant"},
      {"zh_Hant_TW", "ko-KR", "ko", "zh_Hant"},
      {"ZH", "ko-KR", "ko", "zh_Hans"},
  };
  for (const Case& c : cases) {
    FakeDetector d(c.sysLocale, c.sysLanguage);
    EXPECT_EQ(i18n::chooseLocale(c.host, d), c.want)
        << c.host.value_or("(no context)") << " / " << c.sysLocale;
  }
}

#ifndef _WIN32
// The detector gets an environment lookup instead of the real environment. LC_ALL and LC_MESSAGES
// take precedence over LANG, and empty values are skipped. Codeset and "@" suffixes are cut, and
// C, POSIX or a bare codeset mean no locale.
TEST(Locale, SystemDetectorReadsThePosixLocaleVariables) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string locale, language;
  };
  const Case cases[] = {
      {{{"LANG", "pt_PT.UTF-8"}}, "pt_PT", "pt"},
      {{{"LC_ALL", "fr_FR@euro"}, {"LANG", "de_DE"}}, "fr_FR", "fr"},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "de_DE"}}, "ja_JP", "ja"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ko_KR"}}, "ko_KR", "ko"},
      {{{"LANG", "zh_TW.Big5"}}, "zh_TW", "zh"},
      {{{"LANG", "C"}}, "", ""},
      {{{"LANG", "C.UTF-8"}}, "", ""},
      {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE"}}, "", ""},
      {{{"LANG", ".UTF-8"}}, "", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    detection::SystemLocaleDetector d([&](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    std::string where = c.env.empty() ? "(empty)" : c.env.begin()->first + "=" + c.env.begin()->second;
    EXPECT_EQ(d.DetectLocale(), c.locale) << where;
    EXPECT_EQ(d.DetectLanguage(), c.language) << where;
  }
}
#endif

// Before Init no catalog is loaded. Init with a null context keeps English even though the fake
// system reports French.
TEST_F(I18n, EnglishBeforeInitAndWithoutAContext) {
  EXPECT_EQ(i18n::Translate("Using default API endpoint: {{.Endpoint}}", {{"Endpoint", "https://x"}}),
            "Using default API endpoint: https://x");
  i18n::Init(nullptr, FakeDetector("fr-FR", "fr"));
  EXPECT_EQ(i18n::Translate("Show help"), "Show help");
  // English is the id itself, so any id is filled, known to a catalog or not.
  EXPECT_EQ(i18n::Translate("Unknown {{.Name}}", {{"Name", "x"}}), "Unknown x");
}

// The returned translate function takes effect only once SetTranslate installs it.
TEST_F(I18n, ChosenCatalogFillsPlaceholdersInItsLanguage) {
  auto f = i18n::initWithLocale("fr_FR");
  ASSERT_TRUE(f.ok()) << f.error().Message();
  i18n::SetTranslate(f.value());
  const std::string id = "Plugin version {{.Version}} is now available. To update run: {{.Command}}";
  const base::TemplateData data = {{"Version", "1.0.62"},
                                   {"Command", "nimbracloud plugin update scrutor-service"}};
  const std::string got = i18n::Translate(id, data);
  EXPECT_EQ(got, base::FillTemplate(translationIn("fr_FR", id), data));
  EXPECT_NE(got, i18n::English(id, data));
  EXPECT_NE(got.find("1.0.62"), std::string::npos);
  EXPECT_NE(got.find("nimbracloud plugin update scrutor-service"), std::string::npos);
  // An id missing from the French catalog comes back unfilled, whereas English fills any id
  // because the id is its own template.
  EXPECT_EQ(i18n::Translate("Not a message {{.Name}}", {{"Name", "x"}}), "Not a message {{.Name}}");
}

TEST_F(I18n, LoadingAnUnknownLocaleIsAnError) {
  auto f = i18n::initWithLocale("sv_SE");
  ASSERT_FALSE(f.ok());
  // The error names the asset path built from the locale.
  EXPECT_EQ(f.error().Message(), "Asset plugin/i18n/resources/sv_SE.all.json not found");
}

// A run with the host locale fr_FR: the shared catalog is chosen by the start
// routine, the plug-in catalog by every initialisation of the plug-in. English
// needs no catalog at all.
TEST_F(I18n, ARunUnpacksOnlyTheCatalogsItUses) {
  // Each host locale is paired with the one catalog its run should unpack, or "none" for English
  // and for an empty locale.
  const std::pair<std::string, std::string> runs[] = {{"fr_FR", "fr_FR"}, {"en_US", "none"}, {"", "none"}};
  for (const auto& [hostLocale, used] : runs) {
    SCOPED_TRACE(hostLocale);
    reset();
    FakeDetector nothing("", "");
    sdki18n::InitShared(hostLocale);
    // Three initialisations with the same locale still count as only one decompression of the
    // plug-in catalog.
    for (int i = 0; i < 3; ++i) {
      auto f = i18n::initWithLocale(i18n::chooseLocale(hostLocale, nothing));
      ASSERT_TRUE(f.ok());
      i18n::SetTranslate(f.value());
    }
    (void)i18n::Translate("Show help");
    (void)sdki18n::SharedTranslate("OK");
    // Counts are read after one translation through each translator, so a catalog unpacked only on
    // first use is counted too.
    for (std::string_view locale : i18n::SupportedLocales) {
      const std::size_t want = locale == used ? 1 : 0;
      const std::string name = std::string(locale) + ".all.json";
      EXPECT_EQ(i18n::AssetStore().Decompressions("plugin/i18n/resources/" + name), want) << name;
      EXPECT_EQ(sdki18n::AssetStore().Decompressions("i18n/resources/" + name), want) << name;
    }
  }
}

}  // namespace
