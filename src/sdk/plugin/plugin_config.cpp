#include "sdk/plugin/plugin_config.h"

#include <chrono>

#include <fmt/format.h>

#include "base/json_text.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/paths.h"
#include "sdk/i18n/shared_i18n.h"
#include "sdk/plugin/plugin_config_values.h"

namespace pluginconfig {

namespace {

using nlohmann::json;

// The settings map as the file holds it.
class pd : public persistor::DataInterface {
 public:
  explicit pd(json& data) : data_(data) {}
  std::string Marshal() const override { return jsontext::Marshal(data_); }
  // Merges the file's object into the map.
  base::Err Unmarshal(std::string_view bytes) override {
    endsEarly_ = jsontext::EndsEarly(bytes);
    base::Result<json> v = jsontext::ParseLenient(bytes);
    if (!v.ok() && v.error().As<jsontext::NestingError>()) return v.error();
    if (!v.ok() || !v.value().is_object()) return base::NewError("not a JSON object");
    for (auto it = v.value().begin(); it != v.value().end(); ++it) data_[it.key()] = std::move(it.value());
    return {};
  }

  // Whether the text read last is empty or a JSON text cut short.
  bool EndsEarly() const { return endsEarly_; }

 private:
  json& data_;
  bool endsEarly_ = false;
};

std::string utcStamp(std::chrono::system_clock::time_point t) {
  // The civil calendar of std::chrono: the same on every system.
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto day = std::chrono::floor<std::chrono::days>(secs);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss time{secs - day};
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace

std::string PluginConfigInvalidTypeError::Message() const {
  return fmt::format("plugin config: invalid type of value for key '{}', expected type {}, but got {}", Key,
                     ExpectedType, KindName(Value));
}

namespace {

sharedfile::Policy settingsPolicy(std::string lockPath, std::chrono::milliseconds tornReadWait,
                                  const base::Waiter& waiter, std::string home) {
  sharedfile::Policy policy;
  policy.lockPath = std::move(lockPath);
  // A settings write only keeps a cache entry: a run that waited this long
  // for another writes without the lock rather than keep its user waiting.
  policy.lockWait = std::chrono::seconds(5);
  policy.onLockTimeout = sharedfile::Policy::OnLockTimeout::kWriteWithout;
  policy.unreadable = sharedfile::Policy::Unreadable::kMoveAside;
  policy.tornReadWait = tornReadWait;
  policy.home = std::move(home);
  policy.waiter = waiter;
  return policy;
}

}  // namespace

pluginConfig::pluginConfig(std::string path, Clock clock, std::string lockPath,
                           std::chrono::milliseconds tornReadWait, const base::Waiter& waiter,
                           std::string home)
    : persistor_(std::move(path), platform::FinalLink::kNotFollowed),
      clock_(clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); }),
      policy_(settingsPolicy(std::move(lockPath), tornReadWait, waiter, std::move(home))) {
  persistor_.SetHome(policy_.home);
}

void pluginConfig::init() {
  initOnce_.Call([this] { load(); });
}

void pluginConfig::load() {
  persistor::ReadAgain again(Path(), policy_.tornReadWait, policy_.waiter);
  for (int races = 0;;) {
    json fresh = json::object();
    pd file(fresh);
    base::Result<persistor::Loaded> loaded = persistor_.Load(file);
    if (!loaded.ok()) throw base::Stop(loaded.error().Message());
    const base::Err& decodeError = loaded.value().decodeError;
    // Text nested this deep is refused, not kept aside: it is no settings
    // file this program wrote, and the user should see why the run stopped.
    if (decodeError.As<jsontext::NestingError>()) throw base::Stop(Path() + ": " + decodeError.Message());
    if (loaded.value().state != persistor::LoadState::kMalformed) {
      data_ = std::move(fresh);
      return;
    }
    // Empty or cut short: its writer may be at work (the host rewrites in
    // place). A link is not waited for, nor a file nobody changed lately.
    const bool link = platform::IsSymlink(decodeError);
    if (!link && again.Pause()) continue;
    // Still cut short, and changed a moment ago: a slow writer's, not
    // ours to replace. The run goes on without settings.
    if (!link && file.EndsEarly() && persistor::ChangedRecently(Path(), policy_.waiter)) {
      sharedfile::TraceWait(Path() + " is being written by another program; this run uses no settings");
      data_ = json::object();
      return;
    }
    if (policy_.unreadable == sharedfile::Policy::Unreadable::kRefuse) {
      throw base::Stop(Path() + " is not a readable JSON object; it was left unchanged");
    }
    // The file is not ours to lose: keep it beside the fresh one. A link is
    // moved itself; what it points at is never touched.
    std::string aside = Path() + ".corrupt-" + utcStamp(clock_());
    base::Err err = platform::RenameNoReplace(Path(), aside, policy_.home);
    for (int n = 1; err && platform::IsExist(err) && n < 100; ++n) {
      err = platform::RenameNoReplace(Path(), fmt::format("{}.corrupt-{}-{}", Path(), utcStamp(clock_()), n),
                                      policy_.home);
    }
    // Another run found the same file and moved it aside first: read what
    // that run left instead.
    if (err && platform::IsNotExist(err) && races++ < 3) continue;
    if (err) throw base::Stop(err.Message());
    data_ = json::object();
    if (base::Err saveErr = persistor_.Save(pd(data_))) throw base::Stop(saveErr.Message());
    return;
  }
}

base::Err pluginConfig::readNow(json& data, std::optional<std::string>& bytes, persistor::ReadAgain& again) {
  for (;;) {
    base::Result<std::string> content =
        platform::ReadFile(Path(), platform::kMaxFileSize, persistor_.Link(), policy_.home);
    if (!content.ok()) {
      if (!platform::IsNotExist(content.error()) && !platform::IsSymlink(content.error()))
        return content.error();
      data = json::object();
      bytes.reset();
      return {};
    }
    json fresh = json::object();
    base::Err err = pd(fresh).Unmarshal(content.value());
    if (!err) {
      data = std::move(fresh);
      bytes = std::move(content.value());
      return {};
    }
    if (err.As<jsontext::NestingError>() || !again.Pause()) {
      return base::NewError(Path() + " is not a readable JSON object; it was left unchanged");
    }
  }
}

base::Err pluginConfig::change(const std::function<void(json&)>& edit) {
  std::unique_lock lock(lock_);
  init();
  // Runs of this program take turns; a lock that cannot be had (another
  // user's, a directory this user may not write, a run stuck holding it)
  // only costs that, and a wait that ran out is not waited again.
  platform::FileLock held;
  const bool timedOut = turns_.Take(held, policy_.lockWait) == sharedfile::Turns::Got::kTimedOut;
  auto failed = [&](const base::Err& err) {
    edit(data_);
    return base::NewError(sdki18n::SharedTranslate("Unable to save plugin config: ") + err.Message());
  };
  if (timedOut && policy_.onLockTimeout == sharedfile::Policy::OnLockTimeout::kGiveUp) {
    return failed(base::NewError(policy_.lockPath + ": another run holds it"));
  }
  if (base::Err err = platform::CheckNoForeignLinks(policy_.home, Path())) return failed(err);
  persistor::ReadAgain again(Path(), policy_.tornReadWait, policy_.waiter);
  json current;
  std::optional<std::string> readBytes;
  if (base::Err err = readNow(current, readBytes, again)) return failed(err);
  edit(current);
  platform::Recheck recheck = [&]() -> base::Result<std::optional<std::string>> {
    json now;
    std::optional<std::string> bytes;
    if (base::Err err = readNow(now, bytes, again)) return err;
    if (bytes == readBytes) return std::optional<std::string>();
    readBytes = std::move(bytes);
    current = std::move(now);
    edit(current);
    return std::optional<std::string>(jsontext::Marshal(current));
  };
  if (base::Err err = persistor_.Save(pd(current), recheck)) return failed(err);
  data_ = std::move(current);
  return {};
}

std::optional<json> pluginConfig::lookup(const std::string& key) {
  init();
  auto it = data_.find(key);
  if (it == data_.end() || it->is_null()) return std::nullopt;
  return *it;
}

template <class T, class Convert>
Got<T> pluginConfig::typed(const std::string& key, const char* expected, T fallback, Convert convert) {
  std::shared_lock lock(lock_);
  std::optional<json> v = lookup(key);
  if (!v) return {std::move(fallback), {}};
  std::optional<T> converted = convert(*v);
  if (!converted) return {std::move(fallback), base::Make<PluginConfigInvalidTypeError>(key, expected, *v)};
  return {std::move(*converted), {}};
}

template <class T, class Convert>
Got<std::vector<T>> pluginConfig::slice(const std::string& key, const char* expected, Convert convert) {
  return typed<std::vector<T>>(key, expected, {}, [&](const json& v) -> std::optional<std::vector<T>> {
    if (!v.is_array()) return std::nullopt;
    std::vector<T> out;
    for (const json& item : v) {
      std::optional<T> c = convert(item);
      if (!c) return std::nullopt;
      out.push_back(std::move(*c));
    }
    return out;
  });
}

base::Err pluginConfig::Erase(const std::string& key) {
  return change([&key](json& data) { data.erase(key); });
}

bool pluginConfig::Exists(const std::string& key) {
  std::shared_lock lock(lock_);
  return lookup(key).has_value();
}

std::optional<json> pluginConfig::Get(const std::string& key) {
  std::shared_lock lock(lock_);
  return lookup(key);
}

Got<bool> pluginConfig::GetBool(const std::string& key) {
  return GetBoolWithDefault(key, false);
}
Got<bool> pluginConfig::GetBoolWithDefault(const std::string& key, bool fallback) {
  return typed<bool>(key, "bool", fallback, ToBool);
}

Got<double> pluginConfig::GetFloat(const std::string& key) {
  return GetFloatWithDefault(key, 0.0);
}
Got<double> pluginConfig::GetFloatWithDefault(const std::string& key, double fallback) {
  return typed<double>(key, "float", fallback, ToFloat);
}
Got<std::vector<double>> pluginConfig::GetFloatSlice(const std::string& key) {
  return slice<double>(key, "[]float64", ToFloat);
}

Got<int> pluginConfig::GetInt(const std::string& key) {
  return GetIntWithDefault(key, 0);
}
Got<int> pluginConfig::GetIntWithDefault(const std::string& key, int fallback) {
  return typed<int>(key, "int", fallback, ToInt);
}
Got<std::vector<int>> pluginConfig::GetIntSlice(const std::string& key) {
  return slice<int>(key, "[]int", ToInt);
}

Got<std::string> pluginConfig::GetString(const std::string& key) {
  return GetStringWithDefault(key, "");
}
Got<std::string> pluginConfig::GetStringWithDefault(const std::string& key, const std::string& fallback) {
  return typed<std::string>(key, "string", fallback, ToText);
}
Got<std::vector<std::string>> pluginConfig::GetStringSlice(const std::string& key) {
  return slice<std::string>(key, "[]string", ToText);
}

Got<std::map<std::string, json>> pluginConfig::GetStringMap(const std::string& key) {
  using Map = std::map<std::string, json>;
  return typed<Map>(key, "map[string]interface{}", {}, [](const json& v) -> std::optional<Map> {
    if (!v.is_object()) return std::nullopt;
    return v.get<Map>();
  });
}

Got<std::map<std::string, std::string>> pluginConfig::GetStringMapString(const std::string& key) {
  using Map = std::map<std::string, std::string>;
  return typed<Map>(key, "map[string]string", {}, [](const json& v) -> std::optional<Map> {
    if (!v.is_object()) return std::nullopt;
    Map out;
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::optional<std::string> text = ToText(it.value());
      if (!text) return std::nullopt;
      out.emplace(it.key(), std::move(*text));
    }
    return out;
  });
}

json pluginConfig::GetWithDefault(const std::string& key, const json& fallback) {
  std::shared_lock lock(lock_);
  return lookup(key).value_or(fallback);
}

base::Err pluginConfig::Set(const std::string& key, const json& value) {
  return change([&](json& data) { data[key] = value; });
}

Got<std::vector<json>> pluginConfig::GetSlice(const std::string& key) {
  using List = std::vector<json>;
  return typed<List>(key, "[]interface{}", {}, [](const json& v) -> std::optional<List> {
    if (!v.is_array()) return std::nullopt;
    return v.get<List>();
  });
}

}  // namespace pluginconfig
