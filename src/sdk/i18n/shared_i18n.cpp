#include "sdk/i18n/shared_i18n.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/strings.h"
#include "sdk/i18n/translator.h"

namespace sdki18n {

namespace {

constexpr std::string_view kAssetPrefix = "i18n/resources/";
constexpr std::string_view kAssetSuffix = ".all.json";
constexpr std::string_view kEnglishKey = "en-us";

base::TranslateFunc& current() {
  static base::TranslateFunc f;
  return f;
}

// The shared texts' own translator; the plug-in's texts have theirs.
translator::Translator& store() {
  static translator::Translator t;
  return t;
}

// The id is the English text, so English needs no catalog.
base::TranslateFunc english() {
  return [](std::string_view id, const base::TemplateData& data) { return base::FillTemplate(id, data); };
}

// Regional tags that name a script rather than a language variant.
std::string scriptAlias(std::string tag) {
  if (tag == "zh-cn" || tag == "zh-sg") return "zh-hans";
  if (tag == "zh-hk" || tag == "zh-tw") return "zh-hant";
  return tag;
}

// No catalog key has more parts than this; longer prefixes match nothing, and
// a tag of the user's may have any number of parts.
constexpr int kMaxTagParts = 3;

// The tag's leading parts at every "-", most specific first: zh-hant-tw,
// zh-hant, zh.
std::vector<std::string> candidates(const std::string& tag) {
  std::vector<std::string> out;
  size_t pos = tag.find('-');
  for (int parts = 1; pos != std::string::npos && parts < kMaxTagParts;
       ++parts, pos = tag.find('-', pos + 1)) {
    out.push_back(tag.substr(0, pos));
  }
  out.push_back(pos == std::string::npos ? tag : tag.substr(0, pos));
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

assets::Store& AssetStore() {
  static assets::Store store(EmbeddedCatalogs());
  return store;
}

base::Result<std::string> Asset(std::string_view name) {
  return AssetStore().Asset(name);
}

std::map<std::string, std::string> supportedLocales() {
  std::map<std::string, std::string> out;
  for (const std::string& name : AssetStore().AssetNames()) {
    if (strs::StartsWith(name, kAssetPrefix) && name.ends_with(kAssetSuffix))
      out.emplace(translator::LanguageKey(name), name);
  }
  return out;
}

void loadAsset(const std::string& name) {
  translator::Translator& t = store();
  if (t.HasSource(name)) return;
  auto bytes = Asset(name);
  if (!bytes.ok())
    throw base::Stop(fmt::format("Could not load asset '{}': {}", name, bytes.error().Message()));
  if (base::Err err = t.AddCatalog(name, name, bytes.value())) {
    throw base::Stop(fmt::format("Could not load translations '{}': {}", name, err.Message()));
  }
}

base::TranslateFunc Tfunc(const std::vector<std::string>& locales) {
  const std::map<std::string, std::string> keys = supportedLocales();
  for (const std::string& text : locales) {
    if (text.empty()) continue;
    if (text == "en_US") return english();
    for (const std::string& tag : translator::ParseLanguageTags(text)) {
      for (const std::string& candidate : candidates(scriptAlias(tag))) {
        // Keys are searched in order, so a bare "zh" selects zh-hans.
        for (const auto& [key, asset] : keys) {
          if (!strs::StartsWith(key, candidate)) continue;
          if (key == kEnglishKey) return english();
          loadAsset(asset);
          return store().Func(key);
        }
      }
    }
  }
  return english();
}

std::string SharedTranslate(std::string_view id, const base::TemplateData& data) {
  const base::TranslateFunc& f = current();
  return f ? f(id, data) : english()(id, data);
}

void SetSharedTranslate(base::TranslateFunc f) {
  current() = std::move(f);
}

void InitShared(const std::string& locale) {
  // The normal form, as the plug-in's own translator sees it, so that both
  // choose the same language for any spelling of the host's setting.
  SetSharedTranslate(Tfunc({translator::NormalizeLocale(locale)}));
}

void ResetForTests() {
  current() = nullptr;
  store().Reset();
  AssetStore().ResetCounters();
}

}  // namespace sdki18n
