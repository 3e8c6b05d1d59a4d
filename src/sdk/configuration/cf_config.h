// The host's Cloud Foundry settings (.cf/config.json in the configuration
// directory), as far as the host store leans on them: the API endpoint of
// hosts that predate the host store's own endpoint, the log-in fallbacks, and
// the settings the host keeps in both files.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"

namespace cfconfig {

using ErrorHandler = std::function<void(const base::Err&)>;

// The file's values count only when it says it is of this version.
inline constexpr int kConfigVersion = 3;

class ReadWriter {
 public:
  virtual ~ReadWriter() = default;

  virtual std::string APIEndpoint() = 0;  // the Target key
  virtual bool HasAPIEndpoint() = 0;
  virtual std::string APIVersion() = 0;
  virtual std::string AuthenticationEndpoint() = 0;
  virtual std::string UAAEndpoint() = 0;
  virtual std::string AccessToken() = 0;
  virtual std::string RefreshToken() = 0;
  virtual bool IsLoggedIn() = 0;        // an access token is stored
  virtual std::string UserEmail() = 0;  // the access token's email claim
  virtual bool IsSSLDisabled() = 0;
  virtual std::string Trace() = 0;
  virtual std::string ColorEnabled() = 0;
  virtual std::string Locale() = 0;

  virtual void SetSSLDisabled(bool disabled) = 0;
  virtual void SetTrace(const std::string& trace) = 0;
  virtual void SetColorEnabled(const std::string& enabled) = 0;
  virtual void SetLocale(const std::string& locale) = 0;
  // Forgets the targeted API: endpoint, API version and the log-in endpoints.
  virtual void UnsetAPI() = 0;
};

// A store over the file at path; nothing is read until the first question.
// home is the configuration home (platform::CheckNoForeignLinks); empty: no
// check.
std::shared_ptr<ReadWriter> NewCFConfig(const std::string& path, ErrorHandler handler,
                                        const std::string& home = {});

}  // namespace cfconfig
