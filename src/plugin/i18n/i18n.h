// The plug-in's translation function. A message id is the English text
// itself; placeholders {{.Name}} are filled from the data passed with it.
// The catalog is chosen once per run: the host's locale setting if it names
// one of the built-in catalogs, else the operating system's locale, else
// English.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/assets.h"
#include "base/error.h"
#include "base/template.h"
#include "plugin/i18n/detection/detection.h"

namespace plugin {
class PluginContext;
}

namespace i18n {

using base::TranslateFunc;

// The built-in catalogs, in the order the language fallback searches them
// (so "zh" gives zh_Hans).
inline constexpr std::array<std::string_view, 10> SupportedLocales = {
    "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};

// Translates through the current translation function. Until Init runs it is
// English.
std::string Translate(std::string_view id, const base::TemplateData& data = {});

// Replaces the process-wide translation function; an empty function restores
// the English one.
void SetTranslate(TranslateFunc f);

// The English translation: the id with its placeholders filled.
std::string English(std::string_view id, const base::TemplateData& data);

// The plug-in initialisation's entry: sets Translate for the context's
// locale, falling back to the operating system's locale. A null context
// means English. Raises base::Stop only if a built-in catalog is broken.
void Init(plugin::PluginContext* ctx);
void Init(plugin::PluginContext* ctx, const detection::Detector& detector);

// The built-in catalogs, named "plugin/i18n/resources/<locale>.all.json".
base::Result<std::string> Asset(std::string_view name);
assets::Store& AssetStore();

// The lower-level pieces, visible for tests.

// A translation function for the context's locale (see Init).
base::Result<TranslateFunc> newTranslator(plugin::PluginContext* ctx, const detection::Detector& detector);
// The catalog name for a host locale (nullopt: no context at all). The host's
// text is matched in its normal form, then by ever shorter prefixes, then by
// its language (de_AT gives de_DE, zh_Hant_TW zh_Hant); one whose language
// has no catalog counts as empty, so the system decides.
std::string chooseLocale(const std::optional<std::string>& hostLocale, const detection::Detector& detector);
// Loads the catalog of a name from SupportedLocales and returns its function.
base::Result<TranslateFunc> initWithLocale(const std::string& locale);
// A catalog name for a locale text such as "zh-TW", or empty text.
std::string supportedLocale(std::string_view locale);
// The first catalog of a two-letter language, or empty text.
std::string defaultLocaleForLang(std::string_view language);

// Restores English and forgets the decompression counts, so that a test
// starts from a fresh process's state.
void ResetForTests();

// The table written by the catalog generator at build time.
std::span<const assets::EmbeddedAsset> EmbeddedCatalogs();

}  // namespace i18n
