// Helpers shared by the unit and end-to-end tests.
#pragma once

#include <string>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path() joined with a relative name.
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// Sets an environment variable for the lifetime of the object (or unsets it
// when value is null), restoring the previous state afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Unsets, for its lifetime, every variable that changes how the API and token
// clients send (proxy, trace, region, API version, time-out, IAM endpoint,
// trust store, client credentials), so a developer's settings never reach a
// test of them.
struct ClientEnvironmentCleared {
  ScopedEnv proxy{"http_proxy", nullptr};
  ScopedEnv trace1{"NIMBRACLOUD_TRACE", nullptr};
  ScopedEnv trace2{"VELMORA_TRACE", nullptr};
  ScopedEnv region{"CKX_REGION", nullptr};
  ScopedEnv version{"CKX_API_VERSION", nullptr};
  ScopedEnv timeout{"VELMORA_CS_TIMEOUT", nullptr};
  ScopedEnv iam{"IAM_ENDPOINT", nullptr};
  ScopedEnv ca{"CKX_CA_BUNDLE", nullptr};
  ScopedEnv clientID{"CKX_IAM_CLIENT_ID", nullptr};
  ScopedEnv clientSecret{"CKX_IAM_CLIENT_SECRET", nullptr};
};

}  // namespace testsupport
