/*
 * Holds translation catalogs in memory and answers lookups from them. It also holds the helpers
 * that turn locale texts and catalog names into the keys those catalogs are stored under.
 * AddCatalog checks a whole catalog before taking the write lock, then merges it under its
 * LanguageKey. Translate, and the functions Func returns, read under a shared lock.
 * NormalizeLocale is the one form that both host locales and catalog names pass through, so the
 * two meet on the same key.
 */
#include "sdk/i18n/translator.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_set>

#include "base/strings.h"

namespace translator {

namespace {

// Languages of the CLDR plural rules. A locale piece whose language is not
// here cannot name a catalog (for example "utf-8" of "de_DE.UTF-8"). Sorted
// for binary search.
constexpr auto kPluralLanguages = std::to_array<std::string_view>({
    "af",  "ak",  "am",  "an",  "ar",  "ars", "as",  "asa", "ast", "az",  "be",  "bem", "bez", "bg",  "bho",
    "bm",  "bn",  "bo",  "br",  "brx", "bs",  "ca",  "ce",  "ceb", "cgg", "chr", "ckb", "cs",  "cy",  "da",
    "de",  "doi", "dsb", "dv",  "dz",  "ee",  "el",  "en",  "eo",  "es",  "et",  "eu",  "fa",  "ff",  "fi",
    "fil", "fo",  "fr",  "fur", "fy",  "ga",  "gd",  "gl",  "gsw", "gu",  "guw", "gv",  "ha",  "haw", "he",
    "hi",  "hr",  "hsb", "hu",  "hy",  "ia",  "id",  "ig",  "ii",  "in",  "io",  "is",  "it",  "iu",  "iw",
    "ja",  "jbo", "jgo", "ji",  "jmc", "jv",  "jw",  "ka",  "kab", "kaj", "kcg", "kde", "kea", "kk",  "kkj",
    "kl",  "km",  "kn",  "ko",  "ks",  "ksb", "ksh", "ku",  "kw",  "ky",  "lag", "lb",  "lg",  "lij", "lkt",
    "ln",  "lo",  "lt",  "lv",  "mas", "mg",  "mgo", "mk",  "ml",  "mn",  "mo",  "mr",  "ms",  "mt",  "my",
    "nah", "naq", "nb",  "nd",  "ne",  "nl",  "nn",  "nnh", "no",  "nqo", "nr",  "nso", "ny",  "nyn", "om",
    "or",  "os",  "osa", "pa",  "pap", "pcm", "pl",  "prg", "ps",  "pt",  "rm",  "ro",  "rof", "ru",  "rwk",
    "sah", "saq", "sat", "sc",  "scn", "sd",  "sdh", "se",  "seh", "ses", "sg",  "sh",  "shi", "si",  "sk",
    "sl",  "sma", "smi", "smj", "smn", "sms", "sn",  "so",  "sq",  "sr",  "ss",  "ssy", "st",  "su",  "sv",
    "sw",  "syr", "ta",  "te",  "teo", "th",  "ti",  "tig", "tk",  "tl",  "tn",  "to",  "tpi", "tr",  "ts",
    "tzm", "ug",  "uk",  "und", "ur",  "uz",  "ve",  "vi",  "vo",  "vun", "wa",  "wae", "wo",  "xh",  "xog",
    "yi",  "yo",  "yue", "zh",  "zu",
});

}  // namespace

// The table must stay sorted in plain byte order for the binary search; an entry out of order
// would make some languages seem absent.
bool HasPluralRules(std::string_view language) {
  return std::binary_search(kPluralLanguages.begin(), kPluralLanguages.end(), language);
}

std::string NormalizeLocale(std::string_view locale) {
  // The cut at the first "." or "@" happens before trimming. For catalog names it is what drops
  // the file suffix: "fr_FR.all.json" keeps "fr_FR" and becomes "fr-fr".
  std::string_view text = locale.substr(0, locale.find_first_of(".@"));
  return strs::ReplaceAll(strs::ToLower(strs::TrimSpace(text)), "_", "-");
}

std::string LanguageKey(std::string_view catalogName) {
  std::string_view base = catalogName;
  if (size_t slash = base.find_last_of("/\\"); slash != std::string_view::npos) base = base.substr(slash + 1);
  return NormalizeLocale(base);
}

base::Err Translator::AddCatalog(std::string_view source, std::string_view catalogName,
                                 std::string_view bytes) {
  nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return base::NewError(fmt::format("{} is not valid JSON", catalogName));
  if (!doc.is_array()) return base::NewError(fmt::format("{} is not a list of translations", catalogName));
  Entries entries;
  // Every entry is checked before the lock is taken, so a catalog with even one bad entry adds
  // nothing at all. Within one catalog, a repeated id keeps its last translation.
  for (const auto& item : doc) {
    auto id = item.is_object() ? item.find("id") : item.end();
    auto tr = item.is_object() ? item.find("translation") : item.end();
    if (!item.is_object() || id == item.end() || !id->is_string() || tr == item.end() || !tr->is_string()) {
      return base::NewError(
          fmt::format("{}: every entry needs a text \"id\" and \"translation\"", catalogName));
    }
    entries.insert_or_assign(id->get<std::string>(), tr->get<std::string>());
  }
  std::unique_lock lock(mu_);
  // Catalogs sharing a language key merge into one map, and a later catalog's text replaces an
  // earlier one's for the same id. The source is recorded only after a successful merge.
  Entries& target = languages_[LanguageKey(catalogName)];
  for (auto& [k, v] : entries) target.insert_or_assign(k, std::move(v));
  sources_.emplace(source);
  return {};
}

bool Translator::HasSource(std::string_view source) const {
  std::shared_lock lock(mu_);
  return sources_.find(source) != sources_.end();
}

std::string Translator::Translate(std::string_view languageKey, std::string_view id,
                                  const base::TemplateData& data) const {
  std::shared_lock lock(mu_);
  auto lang = languages_.find(languageKey);
  if (lang == languages_.end()) return std::string(id);
  auto entry = lang->second.find(id);
  if (entry == lang->second.end()) return std::string(id);
  std::string text = base::FillTemplate(entry->second, data);
  return text.empty() ? std::string(id) : text;
}

base::TranslateFunc Translator::Func(std::string languageKey) const {
  // The function keeps a pointer to this translator and its own copy of the key, so the translator
  // must outlive it. It looks up at each call, so catalogs added later are seen.
  return [this, key = std::move(languageKey)](std::string_view id, const base::TemplateData& data) {
    return Translate(key, id, data);
  };
}

std::vector<std::string> ParseLanguageTags(std::string_view text) {
  std::vector<std::string> tags;
  // Duplicates are found in a set: the text is the user's and may hold any
  // number of tags.
  std::unordered_set<std::string> seen;
  size_t start = 0;
  // The <= bound lets the piece after the final separator be read. An empty text or a trailing
  // separator yields an empty piece, which the emptiness test drops.
  while (start <= text.size()) {
    size_t end = text.find_first_of(",;.", start);
    if (end == std::string_view::npos) end = text.size();
    std::string tag =
        strs::ReplaceAll(strs::ToLower(strs::TrimSpace(text.substr(start, end - start))), "_", "-");
    // Only the part before the first "-" is checked against the plural table. In "fr;q=0.8, en"
    // the pieces are "fr", "q=0", "8" and "en", and only "fr" and "en" survive.
    if (!tag.empty() && HasPluralRules(std::string_view(tag).substr(0, tag.find('-'))) &&
        seen.insert(tag).second) {
      tags.push_back(std::move(tag));
    }
    start = end + 1;
  }
  return tags;
}

void Translator::Reset() {
  std::unique_lock lock(mu_);
  languages_.clear();
  sources_.clear();
}

}  // namespace translator
