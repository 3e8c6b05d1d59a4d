// Translation of the fixed texts of the terminal UI, the trace and the token
// client, chosen once for the host's locale.
#pragma once

#include <string>
#include <string_view>

#include "base/template.h"

namespace sdki18n {

std::string SharedTranslate(std::string_view id, const base::TemplateData& data = {});
void SetSharedTranslate(base::TranslateFunc f);

}  // namespace sdki18n
