#include "sdk/i18n/shared_i18n.h"

namespace sdki18n {

namespace {
base::TranslateFunc& current() {
  static base::TranslateFunc f;
  return f;
}
}  // namespace

std::string SharedTranslate(std::string_view id, const base::TemplateData& data) {
  const base::TranslateFunc& f = current();
  return f ? f(id, data) : base::FillTemplate(id, data);
}

void SetSharedTranslate(base::TranslateFunc f) { current() = std::move(f); }

}  // namespace sdki18n
