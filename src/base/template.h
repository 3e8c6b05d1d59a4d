// Message placeholders of the form {{.Name}}, filled from a map.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace base {

using TemplateData = std::map<std::string, std::string, std::less<>>;

// A translation function: message id and placeholder values in, text out.
using TranslateFunc = std::function<std::string(std::string_view id, const TemplateData& data)>;

// Replaces every {{.Name}} whose Name is in data; other text, and
// placeholders without a value, stay as they are.
std::string FillTemplate(std::string_view text, const TemplateData& data);

}  // namespace base
