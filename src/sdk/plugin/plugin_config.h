// The plug-in's own settings file (config.json in the plug-in's directory):
// a flat JSON object of named values that the plug-in reads and changes
// between runs. Loaded on first use; every change is saved at once, applied
// to the file as it stands then.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/once.h"
#include "sdk/configuration/persistor.h"
#include "sdk/configuration/shared_file.h"

namespace pluginconfig {

// A typed read: the converted value, or the default (given, or false, 0,
// empty) when the key is absent or its value has another kind; in the latter
// case err holds a PluginConfigInvalidTypeError.
template <class T>
struct Got {
  T value{};
  base::Err err;
};

// The stored value cannot be converted to the kind asked for.
class PluginConfigInvalidTypeError : public base::Error {
 public:
  PluginConfigInvalidTypeError(std::string key, std::string expectedType, nlohmann::json value)
      : Key(std::move(key)), ExpectedType(std::move(expectedType)), Value(std::move(value)) {}
  // "plugin config: invalid type of value for key 'k', expected type int, but got string"
  std::string Message() const override;

  std::string Key;
  std::string ExpectedType;
  nlohmann::json Value;
};

class PluginConfig {
 public:
  virtual ~PluginConfig() = default;

  virtual base::Err Erase(const std::string& key) = 0;
  // A non-null value is stored under the key.
  virtual bool Exists(const std::string& key) = 0;
  virtual std::optional<nlohmann::json> Get(const std::string& key) = 0;
  virtual Got<bool> GetBool(const std::string& key) = 0;
  virtual Got<bool> GetBoolWithDefault(const std::string& key, bool fallback) = 0;
  virtual Got<double> GetFloat(const std::string& key) = 0;
  virtual Got<std::vector<double>> GetFloatSlice(const std::string& key) = 0;
  virtual Got<double> GetFloatWithDefault(const std::string& key, double fallback) = 0;
  virtual Got<int> GetInt(const std::string& key) = 0;
  virtual Got<std::vector<int>> GetIntSlice(const std::string& key) = 0;
  virtual Got<int> GetIntWithDefault(const std::string& key, int fallback) = 0;
  virtual Got<std::string> GetString(const std::string& key) = 0;
  virtual Got<std::map<std::string, nlohmann::json>> GetStringMap(const std::string& key) = 0;
  virtual Got<std::map<std::string, std::string>> GetStringMapString(const std::string& key) = 0;
  virtual Got<std::vector<std::string>> GetStringSlice(const std::string& key) = 0;
  virtual Got<std::string> GetStringWithDefault(const std::string& key, const std::string& fallback) = 0;
  virtual nlohmann::json GetWithDefault(const std::string& key, const nlohmann::json& fallback) = 0;
  // Stores the value and saves the file. A failed save leaves the value in
  // memory and returns "Unable to save plugin config: " and the cause.
  virtual base::Err Set(const std::string& key, const nlohmann::json& value) = 0;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The settings object over one file. The first operation loads the file:
// a missing file is created as "{}". A file that is empty or cut short and
// changed a moment ago is someone's write in progress: it is read again for
// a short while, and if it is still not whole the run goes on without
// settings and leaves the file to its writer. Any other file that holds
// anything but a JSON object (one a writer left cut short long ago
// included) is kept aside as <file>.corrupt-<UTC time> and replaced by
// "{}" at once; so is a symbolic link, which is never followed. A file
// that cannot be read (or created) raises base::Stop with the cause.
//
// Others write the file too (the host at a log-in, other runs), so a change
// is never saved from what was loaded earlier: under the lock on lockPath
// (when given; runs of this program take turns) the file is read again, the
// one change is applied to what it holds, and it is checked once more right
// before the new file is renamed into place. After a save the object holds
// what was saved, other programs' changes included. The lock is waited for
// at most once (5 s) in the object's life: after a wait ran out, changes go
// on without it at once.
class pluginConfig : public PluginConfig {
 public:
  // tornReadWait: how long a read that finds the file empty or cut short
  // tries again (while it changed a moment ago). The waiter paces every
  // wait and tells the time files are compared with; home is the
  // configuration home (platform::CheckNoForeignLinks), empty for no check.
  explicit pluginConfig(std::string path, Clock clock = nullptr, std::string lockPath = {},
                        std::chrono::milliseconds tornReadWait = persistor::kTornReadWait,
                        const base::Waiter& waiter = base::Waiter::System(), std::string home = {});

  const std::string& Path() const { return persistor_.Path(); }

  base::Err Erase(const std::string& key) override;
  bool Exists(const std::string& key) override;
  std::optional<nlohmann::json> Get(const std::string& key) override;
  Got<bool> GetBool(const std::string& key) override;
  Got<bool> GetBoolWithDefault(const std::string& key, bool fallback) override;
  Got<double> GetFloat(const std::string& key) override;
  Got<std::vector<double>> GetFloatSlice(const std::string& key) override;
  Got<double> GetFloatWithDefault(const std::string& key, double fallback) override;
  Got<int> GetInt(const std::string& key) override;
  Got<std::vector<int>> GetIntSlice(const std::string& key) override;
  Got<int> GetIntWithDefault(const std::string& key, int fallback) override;
  Got<std::string> GetString(const std::string& key) override;
  Got<std::map<std::string, nlohmann::json>> GetStringMap(const std::string& key) override;
  Got<std::map<std::string, std::string>> GetStringMapString(const std::string& key) override;
  Got<std::vector<std::string>> GetStringSlice(const std::string& key) override;
  Got<std::string> GetStringWithDefault(const std::string& key, const std::string& fallback) override;
  nlohmann::json GetWithDefault(const std::string& key, const nlohmann::json& fallback) override;
  base::Err Set(const std::string& key, const nlohmann::json& value) override;

  // The stored list unchanged.
  Got<std::vector<nlohmann::json>> GetSlice(const std::string& key);

 private:
  void init();
  void load();
  // Applies edit to the file as it stands and saves it; see the class.
  base::Err change(const std::function<void(nlohmann::json&)>& edit);
  // The settings the file holds now and its bytes (none for a missing file
  // or a link, which a save replaces), reading again while again allows
  // as long as it does not parse.
  base::Err readNow(nlohmann::json& data, std::optional<std::string>& bytes, persistor::ReadAgain& again);
  // The stored non-null value, loading first; the caller holds the lock.
  std::optional<nlohmann::json> lookup(const std::string& key);
  template <class T, class Convert>
  Got<T> typed(const std::string& key, const char* expected, T fallback, Convert convert);
  template <class T, class Convert>
  Got<std::vector<T>> slice(const std::string& key, const char* expected, Convert convert);

  persistor::DiskPersistor persistor_;
  Clock clock_;
  sharedfile::Policy policy_;
  sharedfile::Turns turns_{policy_};
  base::Once initOnce_;
  std::shared_mutex lock_;
  nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace pluginconfig
