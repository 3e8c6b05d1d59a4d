// Translation of the fixed texts of the terminal UI, the trace, the token
// client and the plug-in settings file. Their catalogs are chosen once per
// run for the host's locale; regional variants fall back to the catalog of
// their language, and anything unknown gives English.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/assets.h"
#include "base/error.h"
#include "base/template.h"

namespace sdki18n {

std::string SharedTranslate(std::string_view id, const base::TemplateData& data = {});

// Replaces the process-wide shared translation function; an empty function
// restores English.
void SetSharedTranslate(base::TranslateFunc f);

// The start routine's entry: sets SharedTranslate for the host's locale (the
// plug-in context's Locale()). An empty locale keeps English.
void InitShared(const std::string& locale);

// Loads the catalog that best matches the first usable locale text and
// returns a translation function for it; English when none matches. Raises
// base::Stop when a built-in catalog cannot be read, which only a broken
// build can cause.
base::TranslateFunc Tfunc(const std::vector<std::string>& locales);

// The built-in catalogs, named "i18n/resources/<locale>.all.json".
base::Result<std::string> Asset(std::string_view name);
assets::Store& AssetStore();

// The lower-level pieces, visible for tests.

// Catalog key (such as "zh-hans") to asset name, ordered by key.
std::map<std::string, std::string> supportedLocales();
// Loads one catalog into the translator unless it is there already.
void loadAsset(const std::string& name);

// Forgets every loaded catalog and the chosen function, so that a test starts
// from a fresh process's state.
void ResetForTests();

// The table written by the catalog generator at build time.
std::span<const assets::EmbeddedAsset> EmbeddedCatalogs();

}  // namespace sdki18n
