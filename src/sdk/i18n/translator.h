// A message translator; the plug-in's catalogs and the shared ones each have
// their own, so an id in both keeps each set's translation. Entries are kept per language key, which is
// taken from the catalog's name: fr_FR.all.json is stored under "fr-fr".
#pragma once

#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/template.h"

namespace translator {

class Translator {
 public:
  // Parses a catalog (a JSON array of {"id", "translation"} objects) and adds
  // its entries under the language of catalogName. source names where the
  // bytes came from, so that a caller can skip reading it a second time.
  base::Err AddCatalog(std::string_view source, std::string_view catalogName, std::string_view bytes);
  bool HasSource(std::string_view source) const;

  // The text for id in the language: the translation with its placeholders
  // filled, or the id itself (unfilled) when there is no entry, or when the
  // filled translation comes out empty.
  std::string Translate(std::string_view languageKey, std::string_view id,
                        const base::TemplateData& data) const;

  // A translation function bound to one language key of this translator.
  base::TranslateFunc Func(std::string languageKey) const;

  void Reset();

 private:
  using Entries = std::map<std::string, std::string, std::less<>>;
  mutable std::shared_mutex mu_;
  std::map<std::string, Entries, std::less<>> languages_;
  std::set<std::string, std::less<>> sources_;
};

// Splits a list of locale texts ("de_DE.UTF-8", "fr;q=0.8, en") into
// language tags such as "de-de": pieces at ",", ";" and "." are trimmed,
// lower-cased and use "-"; pieces whose language has no plural rules (so no
// catalog could exist for it) and repeats are dropped.
std::vector<std::string> ParseLanguageTags(std::string_view text);

// The one normal form of a locale text, which both translators match with:
// a codeset or modifier (from the first "." or "@") is dropped, every "_"
// becomes "-", and letters are lower-cased. de_DE.UTF-8, de-DE and DE_de all
// give de-de.
std::string NormalizeLocale(std::string_view locale);

// The language key of a catalog name: the normal form of its base name, so
// "i18n/resources/zh_Hans.all.json" gives zh-hans.
std::string LanguageKey(std::string_view catalogName);

// Whether the language code (such as "de" or "zh") is one we know plural
// rules for.
bool HasPluralRules(std::string_view language);

}  // namespace translator
