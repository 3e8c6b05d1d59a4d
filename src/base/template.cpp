/*
 * Substitutes {{.Name}} placeholders from a map in one left-to-right pass.
 */
#include "base/template.h"

namespace base {

std::string FillTemplate(std::string_view text, const TemplateData& data) {
  if (data.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find("{{.", i);
    if (open == std::string_view::npos) break;
    size_t close = text.find("}}", open + 3);
    // An opening with no closing "}}" ends the scan, and the rest is copied as it is.
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    // The name is used exactly as written, blanks included, so "{{. Name}}" looks up " Name".
    std::string_view name = text.substr(open + 3, close - open - 3);
    auto it = data.find(name);
    if (it != data.end()) {
      out.append(it->second);
    } else {
      out.append(text.substr(open, close + 2 - open));
    }
    i = close + 2;
  }
  out.append(text.substr(i));
  return out;
}

}  // namespace base
