/*
 * Tests the process-wide translation layer. Tfunc picks a bundled catalog for a list of locales,
 * and InitShared sets the function that SharedTranslate uses. supportedLocales maps language keys
 * to asset names, and loadAsset turns a missing asset into a Stop. The fixture resets shared state
 * before and after every test, because the chosen function and the asset store's decompression
 * counts last for the whole process. Expectations are read from the bundled catalogs themselves,
 * so they follow whatever translations ship.
 */
#include "sdk/i18n/shared_i18n.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "sdk/i18n/translator.h"

namespace {

using Catalog = std::map<std::string, std::string>;

// Parses a bundled catalog, a JSON array of objects with id and translation, into a map; a
// repeated id keeps its last translation. A failed asset read throws, so the test fails loudly
// instead of comparing against an empty catalog.
Catalog catalogOf(const std::string& locale) {
  auto bytes = sdki18n::Asset("i18n/resources/" + locale + ".all.json");
  if (!bytes.ok()) throw std::runtime_error(bytes.error().Message());
  Catalog c;
  for (const auto& e : nlohmann::json::parse(bytes.value())) c[e["id"]] = e["translation"];
  return c;
}

class SharedI18n : public ::testing::Test {
 protected:
  // Resetting on both sides keeps the shared function and the per-asset load counts of one test
  // out of the next, whatever order the tests run in.
  void SetUp() override { sdki18n::ResetForTests(); }
  void TearDown() override { sdki18n::ResetForTests(); }
};

// Every id of the catalog the function should have chosen comes out as that
// catalog has it, which tells even catalogs apart that share some words.
void expectSpeaks(const base::TranslateFunc& f, const std::string& locale) {
  for (const auto& [id, translation] : catalogOf(locale))
    EXPECT_EQ(f(id, {}), translation) << locale << ": " << id;
}

// A codeset suffix is ignored, and regions fall back within their language (de_AT to de_DE, pt_PT
// to pt_BR). Chinese maps to a script by region or subtag, and empty or unsupported input ends at
// en_US. In a list, an empty or unsupported first entry is skipped and the next usable one wins,
// while en_US listed first beats fr_FR.
TEST_F(SharedI18n, TfuncPicksTheCatalogOfTheBestMatchingLanguage) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"fr_FR"}, "fr_FR"},
      {{"en_US"}, "en_US"},
      {{""}, "en_US"},
      {{}, "en_US"},
      {{"de_AT"}, "de_DE"},
      {{"de_DE.UTF-8"}, "de_DE"},
      {{"zh_HK"}, "zh_Hant"},
      {{"zh_TW"}, "zh_Hant"},
      {{"zh_CN"}, "zh_Hans"},
      {{"zh_SG"}, "zh_Hans"},
      {{"zh-Hant-TW"}, "zh_Hant"},
      {{"zh"}, "zh_Hans"},
      {{"pt_PT"}, "pt_BR"},
      {{"en_GB"}, "en_US"},
      {{"sv_SE"}, "en_US"},
      {{"xx"}, "en_US"},
      {{"", "ja_JP"}, "ja_JP"},
      {{"sv_SE", "ko_KR"}, "ko_KR"},
      {{"en_US", "fr_FR"}, "en_US"},
  };
  for (const auto& [locales, want] : cases) {
    SCOPED_TRACE(locales.empty() ? "(none)" : locales.front());
    expectSpeaks(sdki18n::Tfunc(locales), want);
  }
}

// Before any InitShared, SharedTranslate already fills placeholders into the id text. After
// InitShared with fr_FR, shared ids come out as the French catalog has them, but an id that
// catalog lacks comes back untouched with its placeholders unfilled. InitShared with an empty
// locale restores the untranslated text.
TEST_F(SharedI18n, InitSharedSetsTheProcessWideFunction) {
  EXPECT_EQ(sdki18n::SharedTranslate("Please enter a number between 1 to {{.Count}}.", {{"Count", "3"}}),
            "Please enter a number between 1 to 3.");
  sdki18n::InitShared("fr_FR");
  const Catalog fr = catalogOf("fr_FR");
  EXPECT_EQ(sdki18n::SharedTranslate("OK"), fr.at("OK"));
  EXPECT_EQ(sdki18n::SharedTranslate("FAILED"), fr.at("FAILED"));
  EXPECT_NE(sdki18n::SharedTranslate("FAILED"), "FAILED");
  EXPECT_EQ(sdki18n::SharedTranslate("Not a shared id {{.X}}", {{"X", "1"}}), "Not a shared id {{.X}}");
  sdki18n::InitShared("");
  EXPECT_EQ(sdki18n::SharedTranslate("FAILED"), "FAILED");
}

TEST_F(SharedI18n, CatalogKeysAndAssetNames) {
  const std::map<std::string, std::string> want = {
      {"de-de", "i18n/resources/de_DE.all.json"},     {"en-us", "i18n/resources/en_US.all.json"},
      {"es-es", "i18n/resources/es_ES.all.json"},     {"fr-fr", "i18n/resources/fr_FR.all.json"},
      {"it-it", "i18n/resources/it_IT.all.json"},     {"ja-jp", "i18n/resources/ja_JP.all.json"},
      {"ko-kr", "i18n/resources/ko_KR.all.json"},     {"pt-br", "i18n/resources/pt_BR.all.json"},
      {"zh-hans", "i18n/resources/zh_Hans.all.json"}, {"zh-hant", "i18n/resources/zh_Hant.all.json"},
  };
  EXPECT_EQ(sdki18n::supportedLocales(), want);
}

TEST_F(SharedI18n, LoadAssetStopsOnAMissingCatalog) {
  try {
    sdki18n::loadAsset("i18n/resources/xx_XX.all.json");
    FAIL() << "no stop raised";
  } catch (const base::Stop& stop) {
    EXPECT_EQ(stop.Text(),
              "Could not load asset 'i18n/resources/xx_XX.all.json': Asset i18n/resources/xx_XX.all.json not "
              "found");
  }
}

// Two InitShared calls plus a translation must decompress the French asset exactly once and leave
// every other catalog unread, so catalogs load lazily and stay cached.
TEST_F(SharedI18n, LoadsEachCatalogOnceAndOnlyWhenNeeded) {
  sdki18n::InitShared("fr_FR");
  sdki18n::InitShared("fr_FR");
  (void)sdki18n::SharedTranslate("OK");
  for (const auto& [key, asset] : sdki18n::supportedLocales()) {
    EXPECT_EQ(sdki18n::AssetStore().Decompressions(asset), key == "fr-fr" ? 1u : 0u) << asset;
  }
}

}  // namespace
