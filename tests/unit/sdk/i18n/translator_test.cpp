/*
 * Tests the translator on its own. LanguageKey derives a lowercase, hyphenated key from a catalog
 * file name, while NormalizeLocale and ParseLanguageTags fold free locale text into the same form.
 * A Translator holds catalogs added per source path and filed under the language of their file
 * name. AddCatalog returns a true error on malformed input and then adds nothing, and Translate
 * falls back to the id whenever the chosen language lacks a usable entry. Sources of one language
 * merge, adding a source again replaces its entries, and Reset empties everything.
 */
#include "sdk/i18n/translator.h"

#include <gtest/gtest.h>

namespace {

// Only the last path segment counts, whether separated by slashes or backslashes, and the
// .all.json suffix is dropped: the backslashed path ending in pt_BR.all.json still gives pt-br.
TEST(Translator, LanguageKeyComesFromTheCatalogName) {
  const std::pair<std::string, std::string> cases[] = {
      {"fr_FR.all.json", "fr-fr"},
      {"zh_Hant.all.json", "zh-hant"},
      {"i18n/resources/de_DE.all.json", "de-de"},
      {"plugin\\i18n\\resources\\pt_BR.all.json", "pt-br"},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(translator::LanguageKey(name), key) << name;
}

// A codeset after a dot or a modifier after @ is cut off and surrounding blanks are trimmed.
// Underscores become hyphens and all letters go lowercase, so DE_de, fr_fr and fr-FR reach the
// same keys as their usual spellings; empty input stays empty.
TEST(Translator, NormalizeLocaleDropsTheCodesetAndFoldsCaseAndSeparators) {
  const std::pair<std::string, std::string> cases[] = {
      {"de_DE.UTF-8", "de-de"},     {"fr-FR", "fr-fr"},      {"fr_fr", "fr-fr"},   {"DE_de", "de-de"},
      {"zh_Hant_TW", "zh-hant-tw"}, {"de_DE@euro", "de-de"}, {" en_US ", "en-us"}, {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(translator::NormalizeLocale(in), want) << in;
}

// An empty translation falls back to the id, and so does one that renders to empty text: Only
// {{.X}} with an empty X returns the id unrendered. Placeholders that get no data stay as written.
TEST(Translator, TranslatesFoundIdsAndFallsBackToTheIdOtherwise) {
  translator::Translator t;
  ASSERT_FALSE(t.AddCatalog("src", "fr_FR.all.json",
                            R"([{"id": "Hello {{.Name}}", "translation": "Bonjour {{.Name}}"},
                                {"id": "Empty", "translation": ""},
                                {"id": "Only {{.X}}", "translation": "{{.X}}"}])"));
  struct Case {
    std::string lang, id;
    base::TemplateData data;
    std::string want;
  };
  const Case cases[] = {
      {"fr-fr", "Hello {{.Name}}", {{"Name", "Ada"}}, "Bonjour Ada"},
      {"fr-fr", "Hello {{.Name}}", {}, "Bonjour {{.Name}}"},
      // A missing id is printed as it stands, placeholders and all.
      {"fr-fr", "Missing {{.Name}}", {{"Name", "Ada"}}, "Missing {{.Name}}"},
      {"fr-fr", "Empty", {}, "Empty"},
      {"fr-fr", "Only {{.X}}", {{"X", ""}}, "Only {{.X}}"},
      {"fr-fr", "Only {{.X}}", {{"X", "x"}}, "x"},
      // Only the chosen language is searched.
      {"de-de", "Hello {{.Name}}", {{"Name", "Ada"}}, "Hello {{.Name}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.Translate(c.lang, c.id, c.data), c.want) << c.lang << " " << c.id;
  EXPECT_EQ(t.Func("fr-fr")("Hello {{.Name}}", {{"Name", "Bob"}}), "Bonjour Bob");
}

// The plugin source is added twice, and the second load replaces its entry for a while the shared
// source's entry for b stays, so both sources merge under fr-fr. After Reset no source is known
// and every id falls back to itself.
TEST(Translator, CatalogsOfOneLanguageMergeAndReloadingReplaces) {
  translator::Translator t;
  ASSERT_FALSE(
      t.AddCatalog("plugin/fr_FR.all.json", "fr_FR.all.json", R"([{"id": "a", "translation": "A1"}])"));
  ASSERT_FALSE(
      t.AddCatalog("shared/fr_FR.all.json", "fr_FR.all.json", R"([{"id": "b", "translation": "B"}])"));
  ASSERT_FALSE(
      t.AddCatalog("plugin/fr_FR.all.json", "fr_FR.all.json", R"([{"id": "a", "translation": "A2"}])"));
  EXPECT_EQ(t.Translate("fr-fr", "a", {}), "A2");
  EXPECT_EQ(t.Translate("fr-fr", "b", {}), "B");
  EXPECT_TRUE(t.HasSource("shared/fr_FR.all.json"));
  EXPECT_FALSE(t.HasSource("shared/de_DE.all.json"));
  t.Reset();
  EXPECT_FALSE(t.HasSource("shared/fr_FR.all.json"));
  EXPECT_EQ(t.Translate("fr-fr", "a", {}), "a");
}

// Each bad text gets a fresh Translator. The last case shows that one bad element rejects the
// whole catalog, so even its valid ok entry is not kept.
TEST(Translator, RejectsMalformedCatalogsWithoutAddingAnything) {
  const std::string bad[] = {
      "not json",
      R"({"id": "a", "translation": "b"})",
      R"([{"id": "a"}])",
      R"([{"id": "a", "translation": 3}])",
      R"([{"id": "ok", "translation": "fine"}, "loose text"])",
  };
  for (const std::string& bytes : bad) {
    translator::Translator t;
    EXPECT_TRUE(t.AddCatalog("src", "fr_FR.all.json", bytes)) << bytes;
    EXPECT_FALSE(t.HasSource("src"));
    EXPECT_EQ(t.Translate("fr-fr", "ok", {}), "ok");
  }
}

// Comma-separated lists keep their order with quality weights dropped, and repeats collapse to one
// tag. An unknown language, the C locale or empty text yields no tag at all.
TEST(Translator, ParsesLocaleTextsIntoLanguageTags) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"fr_FR", {"fr-fr"}},
      {"de_DE.UTF-8", {"de-de"}},
      {" ZH_tw ", {"zh-tw"}},
      {"zh-Hant-TW", {"zh-hant-tw"}},
      {"en-US, fr;q=0.8", {"en-us", "fr"}},
      {"de_DE,de_DE", {"de-de"}},
      {"xx_YY", {}},
      {"C", {}},
      {"", {}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(translator::ParseLanguageTags(text), want) << text;
}

}  // namespace

namespace {

// A host Locale may hold any number of tags; repeats are dropped, first
// occurrence kept, however many there are.
TEST(Translator, ParseLanguageTagsDropsRepeatsOfALongList) {
  // Builds 100000 entries that cycle through three spellings of two languages; the result must
  // keep one tag for each, in first-seen order.
  std::string text;
  for (int i = 0; i < 100000; ++i) text += (i % 3 == 0 ? "de_DE," : i % 3 == 1 ? "fr," : "DE-de;");
  EXPECT_EQ(translator::ParseLanguageTags(text), (std::vector<std::string>{"de-de", "fr"}));
}

}  // namespace
