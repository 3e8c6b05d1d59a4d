/*
 * Reads the user's locale from the operating system through the detector's environment lookup, and
 * cuts it down to its language.
 */
#include "plugin/i18n/detection/detection.h"

namespace detection {

std::string SystemLocaleDetector::DetectLocale() const {
  auto name = platform::UserLocaleName(env_);
  return name.ok() ? name.value() : std::string();
}

std::string SystemLocaleDetector::DetectLanguage() const {
  std::string locale = DetectLocale();
  // "de_DE" and "de-DE" both give "de"; text without a separator is returned whole, and empty
  // stays empty.
  return locale.substr(0, locale.find_first_of("-_"));
}

}  // namespace detection
