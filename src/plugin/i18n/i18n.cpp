#include "plugin/i18n/i18n.h"

#include <algorithm>

#include "base/strings.h"
#include "sdk/i18n/translator.h"
#include "sdk/plugin/plugin_context.h"

namespace i18n {

namespace {

constexpr std::string_view kResourcesDir = "plugin/i18n/resources";

TranslateFunc& current() {
  static TranslateFunc f;
  return f;
}

// The plug-in's own translator; the shared texts have theirs.
translator::Translator& store() {
  static translator::Translator t;
  return t;
}

}  // namespace

std::string English(std::string_view id, const base::TemplateData& data) {
  return base::FillTemplate(id, data);
}

// Before Init the English text is the id itself, so no catalog needs to be
// unpacked for messages printed that early (or in a metadata query).
std::string Translate(std::string_view id, const base::TemplateData& data) {
  const TranslateFunc& f = current();
  return f ? f(id, data) : English(id, data);
}

void SetTranslate(TranslateFunc f) {
  current() = std::move(f);
}

assets::Store& AssetStore() {
  static assets::Store store(EmbeddedCatalogs());
  return store;
}

base::Result<std::string> Asset(std::string_view name) {
  return AssetStore().Asset(name);
}

std::string supportedLocale(std::string_view locale) {
  const std::string normalized = translator::NormalizeLocale(locale);
  for (std::string_view candidate : SupportedLocales) {
    if (translator::LanguageKey(candidate) == normalized) return std::string(candidate);
  }
  if (normalized == "zh-cn" || normalized == "zh-sg") return "zh_Hans";
  if (normalized == "zh-hk" || normalized == "zh-tw") return "zh_Hant";
  if (normalized == "ja-ja") return "ja_JP";
  return std::string();
}

std::string defaultLocaleForLang(std::string_view language) {
  if (language.empty()) return std::string();
  const std::string lang = strs::ToLower(language);
  if (lang.size() != 2) return std::string();
  for (std::string_view candidate : SupportedLocales) {
    if (candidate.substr(0, 2) == lang) return std::string(candidate);
  }
  return std::string();
}

// The catalog for the host's setting, matched the way the shared translator
// matches it (a regional variant falls back to its language), or empty text.
std::string hostCatalog(std::string_view hostLocale) {
  std::string tag = translator::NormalizeLocale(hostLocale);
  // No catalog name has three parts; a longer tag is cut to three.
  size_t dash = tag.find('-');
  for (int parts = 1; dash != std::string::npos; ++parts, dash = tag.find('-', dash + 1)) {
    if (parts == 3) {
      tag.resize(dash);
      break;
    }
  }
  for (std::string prefix = tag; !prefix.empty();) {
    if (std::string locale = supportedLocale(prefix); !locale.empty()) return locale;
    size_t last = prefix.find_last_of('-');
    prefix.resize(last == std::string::npos ? 0 : last);
  }
  return defaultLocaleForLang(tag.substr(0, tag.find('-')));
}

std::string chooseLocale(const std::optional<std::string>& hostLocale, const detection::Detector& detector) {
  if (!hostLocale) return "en_US";
  // The host's setting wins over the system whenever a catalog matches it;
  // anything else would leave no translation function at all.
  if (std::string locale = hostCatalog(*hostLocale); !locale.empty()) return locale;
  std::string locale = supportedLocale(detector.DetectLocale());
  if (locale.empty()) locale = defaultLocaleForLang(detector.DetectLanguage());
  if (locale.empty()) locale = "en_US";
  return locale;
}

base::Result<TranslateFunc> initWithLocale(const std::string& locale) {
  // The id is the English text, so English needs no catalog.
  if (locale == "en_US") return TranslateFunc(English);
  const std::string catalog = locale + ".all.json";
  const std::string asset = std::string(kResourcesDir) + "/" + catalog;
  translator::Translator& t = store();
  // Init runs several times per process with the same outcome; the catalog
  // is unpacked only the first time.
  if (!t.HasSource(asset)) {
    auto bytes = Asset(asset);
    if (!bytes.ok()) return bytes.error();
    if (base::Err err = t.AddCatalog(asset, catalog, bytes.value())) return err;
  }
  return t.Func(translator::LanguageKey(catalog));
}

base::Result<TranslateFunc> newTranslator(plugin::PluginContext* ctx, const detection::Detector& detector) {
  std::optional<std::string> hostLocale;
  if (ctx != nullptr) hostLocale = ctx->Locale();
  return initWithLocale(chooseLocale(hostLocale, detector));
}

void Init(plugin::PluginContext* ctx, const detection::Detector& detector) {
  auto f = newTranslator(ctx, detector);
  if (!f.ok()) throw base::Stop(f.error().Message());
  SetTranslate(std::move(f.value()));
}

void Init(plugin::PluginContext* ctx) {
  Init(ctx, detection::SystemLocaleDetector());
}

void ResetForTests() {
  current() = nullptr;
  store().Reset();
  AssetStore().ResetCounters();
}

}  // namespace i18n
