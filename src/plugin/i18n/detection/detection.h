// Finding the user's language when the host configuration names none.
#pragma once

#include <string>

#include "platform/env.h"
#include "platform/locale.h"

namespace detection {

class Detector {
 public:
  virtual ~Detector() = default;
  // A language code such as "de", or empty text.
  virtual std::string DetectLanguage() const = 0;
  // A locale name such as "de-DE" or "de_DE", or empty text.
  virtual std::string DetectLocale() const = 0;
};

// Asks the operating system; any failure gives empty text. The environment is
// passed in so that tests can pose as any user.
class SystemLocaleDetector : public Detector {
 public:
  explicit SystemLocaleDetector(platform::EnvLookup env = platform::LookupEnv) : env_(std::move(env)) {}

  std::string DetectLanguage() const override;
  std::string DetectLocale() const override;

 private:
  platform::EnvLookup env_;
};

}  // namespace detection
