// The plug-in's translation function. A message id is the English text
// itself; placeholders {{.Name}} are filled from the data passed with it.
#pragma once

#include <string>
#include <string_view>

#include "base/template.h"

namespace i18n {

using base::TranslateFunc;

// Translates through the current translation function.
std::string Translate(std::string_view id, const base::TemplateData& data = {});

// Replaces the process-wide translation function; an empty function restores
// the English one.
void SetTranslate(TranslateFunc f);

// The English translation: the id with its placeholders filled.
std::string English(std::string_view id, const base::TemplateData& data);

}  // namespace i18n
