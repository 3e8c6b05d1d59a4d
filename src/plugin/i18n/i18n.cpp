#include "plugin/i18n/i18n.h"

namespace i18n {

namespace {
TranslateFunc& current() {
  static TranslateFunc f;
  return f;
}
}  // namespace

std::string English(std::string_view id, const base::TemplateData& data) { return base::FillTemplate(id, data); }

std::string Translate(std::string_view id, const base::TemplateData& data) {
  const TranslateFunc& f = current();
  return f ? f(id, data) : English(id, data);
}

void SetTranslate(TranslateFunc f) { current() = std::move(f); }

}  // namespace i18n
