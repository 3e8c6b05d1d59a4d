// The plug-in's settings file: any bytes in the file, read through every
// typed getter, then a value set and the file read again. A getter agrees
// with the conversion rules, a save keeps every other value, and a file that
// is not a JSON object is kept aside byte for byte.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json_text.h"
#include "fuzz_support.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_config_values.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

testsupport::TempDir& Dir() {
  static testsupport::TempDir dir;
  return dir;
}

// A getter's answer for a stored value v: the conversion when there is one,
// else the fallback with a type error that names the key.
template <class T>
void CheckTyped(const pluginconfig::Got<T>& got, const std::optional<T>& converted, const T& fallback,
                const std::string& key) {
  if (converted) {
    FUZZ_CHECK(!got.err);
    FUZZ_CHECK(got.value == *converted);
  } else {
    FUZZ_CHECK(got.err);
    FUZZ_CHECK(got.err.template As<pluginconfig::PluginConfigInvalidTypeError>() != nullptr);
    FUZZ_CHECK(got.err.Message().find("for key '" + key + "'") != std::string::npos);
    FUZZ_CHECK(got.value == fallback);
  }
}

template <class T, class Convert>
std::optional<std::vector<T>> Slice(const json& v, Convert convert) {
  if (!v.is_array()) return std::nullopt;
  std::vector<T> out;
  for (const json& item : v) {
    std::optional<T> c = convert(item);
    if (!c) return std::nullopt;
    out.push_back(*c);
  }
  return out;
}

void CheckGetters(pluginconfig::pluginConfig& config, const std::string& key, const json& v) {
  using namespace pluginconfig;
  FUZZ_CHECK(config.Exists(key) == !v.is_null());
  if (v.is_null()) {
    FUZZ_CHECK(!config.Get(key));
    Got<int> i = config.GetIntWithDefault(key, 7);
    FUZZ_CHECK(!i.err && i.value == 7);
    Got<std::string> s = config.GetStringWithDefault(key, "fallback");
    FUZZ_CHECK(!s.err && s.value == "fallback");
    FUZZ_CHECK(config.GetWithDefault(key, 5) == 5);
    return;
  }
  FUZZ_CHECK(config.Get(key) == v);
  CheckTyped<bool>(config.GetBoolWithDefault(key, true), ToBool(v), true, key);
  CheckTyped<int>(config.GetIntWithDefault(key, 7), ToInt(v), 7, key);
  CheckTyped<std::string>(config.GetStringWithDefault(key, "fallback"), ToText(v), "fallback", key);
  Got<double> f = config.GetFloat(key);
  std::optional<double> fv = ToFloat(v);
  FUZZ_CHECK(bool(f.err) == !fv);
  if (fv && !std::isnan(*fv)) FUZZ_CHECK(f.value == *fv);
  CheckTyped<std::vector<int>>(config.GetIntSlice(key), Slice<int>(v, ToInt), {}, key);
  CheckTyped<std::vector<std::string>>(config.GetStringSlice(key), Slice<std::string>(v, ToText), {}, key);
  Got<std::vector<double>> fs = config.GetFloatSlice(key);
  FUZZ_CHECK(bool(fs.err) == !Slice<double>(v, ToFloat));
  Got<std::map<std::string, json>> m = config.GetStringMap(key);
  FUZZ_CHECK(bool(m.err) == !v.is_object());
  if (v.is_object()) FUZZ_CHECK(m.value.size() == v.size());
  Got<std::map<std::string, std::string>> ms = config.GetStringMapString(key);
  if (!ms.err) FUZZ_CHECK(ms.value.size() == v.size());
  Got<std::vector<json>> list = config.GetSlice(key);
  FUZZ_CHECK(bool(list.err) == !v.is_array());
  // The texts of the kinds are what error messages show; every value has one.
  FUZZ_CHECK(!KindName(v).empty());
}

// The saved file is strict JSON and in the form this program writes.
json Saved(const std::string& path) {
  std::string text = testsupport::ReadFile(path);
  FUZZ_CHECK_MSG(json::accept(text), text);
  std::optional<json> j = jsontext::Parse(text);
  FUZZ_CHECK_MSG(j && j->is_object(), text);
  FUZZ_CHECK_MSG(jsontext::Marshal(*j) == text, text);
  return *j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : fs::directory_iterator(Dir().Path())) fs::remove_all(entry.path());
  const std::string path = Dir().Join("config.json");
  testsupport::WriteFile(path, input);
  // Left so long ago that no writer is at work on it: a broken file that
  // changed a moment ago would be left to its writer instead.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));

  base::Result<json> parsed = jsontext::ParseLenient(input);
  const bool tooDeep = !parsed.ok() && parsed.error().As<jsontext::NestingError>();
  const bool object = parsed.ok() && parsed.value().is_object();

  // No file here is being written by anyone: a broken one is not waited for.
  pluginconfig::pluginConfig config(path, nullptr, {}, std::chrono::milliseconds(0));
  try {
    (void)config.Exists("probe");
  } catch (const base::Stop& stop) {
    // Only text nested too deeply stops the run; it stays where it was.
    FUZZ_CHECK_MSG(tooDeep, stop.what());
    FUZZ_CHECK(testsupport::ReadFile(path) == input);
    return 0;
  }
  FUZZ_CHECK(!tooDeep);

  json before = object ? parsed.value() : json::object();
  if (!object) {
    // Kept aside unchanged, and replaced by an empty object.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(Dir().Path())) {
      if (entry.path().filename().string().rfind("config.json.corrupt-", 0) != 0) continue;
      ++aside;
      FUZZ_CHECK(testsupport::ReadFile(entry.path().string()) == input);
    }
    FUZZ_CHECK(aside == 1);
    FUZZ_CHECK(testsupport::ReadFile(path) == "{}");
  }

  for (const auto& [key, value] : before.items()) CheckGetters(config, key, value);
  CheckGetters(config, "absent key \x01", json());

  // A change saves the whole map; a second reader sees every value.
  json value = before.empty() ? json("text") : before.begin().value();
  FUZZ_CHECK(!config.Set("fuzz-set", value));
  json expected = before;
  expected["fuzz-set"] = value;
  json saved = Saved(path);
  FUZZ_CHECK(saved == expected);
  pluginconfig::pluginConfig reread(path, nullptr, {}, std::chrono::milliseconds(0));
  for (const auto& [key, v] : expected.items()) CheckGetters(reread, key, v);
  FUZZ_CHECK(!reread.Erase("fuzz-set"));
  expected.erase("fuzz-set");
  FUZZ_CHECK(Saved(path) == expected);
  return 0;
}
