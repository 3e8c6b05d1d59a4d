/*
 * Tests the plug-in settings file through pluginConfig: the typed getters with their conversion
 * rules and error texts, and creation of a missing file on first use. It also covers moving broken
 * content aside under a stamped name, rereading a torn file before judging it broken, sorted and
 * indented saving, and saves that merge their own change into the file as it currently stands.
 * Each test builds its file in a TempDir, opens a pluginConfig on it, and checks both the returned
 * values and the bytes left on disk. Optional constructor arguments supply a fixed clock for the
 * aside name and a fake waiter for the torn-read retries.
 */
#include "sdk/plugin/plugin_config.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/json_text.h"
#include "support/fake_time.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;
using pluginconfig::pluginConfig;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The render overloads turn each getter's value type into flat text so one table can compare them
// all. Floats go through the plain formatter, lists are joined with commas, and maps become
// key=value pairs in the map's sorted key order.
std::string render(double v) {
  return jsontext::FormatPlainFloat(v);
}
std::string render(int v) {
  return std::to_string(v);
}
std::string render(bool v) {
  return v ? "true" : "false";
}
std::string render(const std::string& v) {
  return v;
}
std::string render(const json& v) {
  return v.dump();
}
template <class T>
std::string render(const std::vector<T>& v) {
  std::string out;
  for (const auto& item : v) {
    if (!out.empty()) out += ",";
    out += render(item);
  }
  return out;
}
template <class V>
std::string render(const std::map<std::string, V>& m) {
  std::string out;
  for (const auto& [k, v] : m) {
    if (!out.empty()) out += ",";
    out.append(k).append("=").append(render(v));
  }
  return out;
}

// Reads key "k" with the named getter; the value and the error's text.
template <class T>
std::pair<std::string, std::string> got(const pluginconfig::Got<T>& g) {
  // Pairs the rendered value with the error message, which the table expects to be empty when the
  // getter succeeded.
  return {render(g.value), g.err.Message()};
}

// Dispatches on the getter's name so table cases can name it as text. The WithDefault getters pass
// dflt, 42, true and 1.5, and these become the expected value whenever the stored value is absent,
// null or of the wrong type.
std::pair<std::string, std::string> readWith(pluginConfig& c, const std::string& getter) {
  if (getter == "GetString") return got(c.GetString("k"));
  if (getter == "GetBool") return got(c.GetBool("k"));
  if (getter == "GetInt") return got(c.GetInt("k"));
  if (getter == "GetFloat") return got(c.GetFloat("k"));
  if (getter == "GetStringSlice") return got(c.GetStringSlice("k"));
  if (getter == "GetIntSlice") return got(c.GetIntSlice("k"));
  if (getter == "GetFloatSlice") return got(c.GetFloatSlice("k"));
  if (getter == "GetStringMap") return got(c.GetStringMap("k"));
  if (getter == "GetStringMapString") return got(c.GetStringMapString("k"));
  if (getter == "GetSlice") return got(c.GetSlice("k"));
  if (getter == "GetStringWithDefault") return got(c.GetStringWithDefault("k", "dflt"));
  if (getter == "GetIntWithDefault") return got(c.GetIntWithDefault("k", 42));
  if (getter == "GetBoolWithDefault") return got(c.GetBoolWithDefault("k", true));
  if (getter == "GetFloatWithDefault") return got(c.GetFloatWithDefault("k", 1.5));
  // An unknown name fails the test but still returns empty strings, so the table loop goes on to
  // the next case.
  ADD_FAILURE() << "unknown getter " << getter;
  return {};
}

// Builds the wrong-type message. The kind names the stored value's JSON kind as the table spells
// it, for example float64 for any number and []interface {} for an array.
std::string typeError(const char* expected, const char* kind) {
  return std::string("plugin config: invalid type of value for key 'k', expected type ") + expected +
         ", but got " + kind;
}

// Numbers convert to text without a trailing .0 or an exponent, so 1e21 prints all its digits.
// Text converts to bool only from a fixed set of case-sensitive spellings. Integers truncate
// toward zero; integer text may carry a sign and a 0x, 0b, 0o or leading-zero octal prefix, and
// must fit a 32-bit int, so -2147483648 passes while 2147483648 fails.
TEST(PluginConfig, ConversionTable) {
  struct Case {
    const char* stored;  // JSON text of the stored value; empty for absent
    const char* getter;
    const char* want;
    std::string err;
  };
  // A failed conversion returns the getter's zero value, or its default, together with the error.
  // For float text, 1e400 overflows and fails while 1e-400 underflows to 0 without error, and hex
  // text and inf are refused. A list fails as a whole when any element fails, and the error then
  // names the list's own kind.
  const Case cases[] = {
      // To text.
      {"\"abc\"", "GetString", "abc", ""},
      {"5", "GetString", "5", ""},
      {"2.5", "GetString", "2.5", ""},
      {"3.0", "GetString", "3", ""},
      {"1e21", "GetString", "1000000000000000000000", ""},
      {"0.0000001", "GetString", "0.0000001", ""},
      {"true", "GetString", "true", ""},
      {"[1]", "GetString", "", typeError("string", "[]interface {}")},
      {"{}", "GetString", "", typeError("string", "map[string]interface {}")},
      {"[1]", "GetStringWithDefault", "dflt", typeError("string", "[]interface {}")},
      // To boolean.
      {"true", "GetBool", "true", ""},
      {"\"T\"", "GetBool", "true", ""},
      {"\"1\"", "GetBool", "true", ""},
      {"\"TRUE\"", "GetBool", "true", ""},
      {"\"False\"", "GetBool", "false", ""},
      {"\"0\"", "GetBool", "false", ""},
      {"\"f\"", "GetBool", "false", ""},
      {"\"yes\"", "GetBool", "false", typeError("bool", "string")},
      {"\"tRUE\"", "GetBool", "false", typeError("bool", "string")},
      {"1", "GetBool", "false", typeError("bool", "float64")},
      {"\"yes\"", "GetBoolWithDefault", "true", typeError("bool", "string")},
      // To integer.
      {"5", "GetInt", "5", ""},
      {"5.9", "GetInt", "5", ""},
      {"-5.9", "GetInt", "-5", ""},
      {"\"0x10\"", "GetInt", "16", ""},
      {"\"0X1f\"", "GetInt", "31", ""},
      {"\"0b101\"", "GetInt", "5", ""},
      {"\"0o17\"", "GetInt", "15", ""},
      {"\"017\"", "GetInt", "15", ""},
      {"\"0\"", "GetInt", "0", ""},
      {"\"-12\"", "GetInt", "-12", ""},
      {"\"+7\"", "GetInt", "7", ""},
      {"\"-0x10\"", "GetInt", "-16", ""},
      {"\"-2147483648\"", "GetInt", "-2147483648", ""},
      {"\"2147483648\"", "GetInt", "0", typeError("int", "string")},
      {"\"08\"", "GetInt", "0", typeError("int", "string")},
      {"\"0x\"", "GetInt", "0", typeError("int", "string")},
      {"\"1.5\"", "GetInt", "0", typeError("int", "string")},
      {"\" 5\"", "GetInt", "0", typeError("int", "string")},
      {"\"\"", "GetInt", "0", typeError("int", "string")},
      {"3e9", "GetInt", "0", typeError("int", "float64")},
      {"true", "GetInt", "0", typeError("int", "bool")},
      {"true", "GetIntWithDefault", "42", typeError("int", "bool")},
      // To floating-point number.
      {"2.5", "GetFloat", "2.5", ""},
      {"7", "GetFloat", "7", ""},
      {"\"2.5\"", "GetFloat", "2.5", ""},
      {"\"1e3\"", "GetFloat", "1000", ""},
      {"\"-.5\"", "GetFloat", "-0.5", ""},
      {"\"+4.\"", "GetFloat", "4", ""},
      {"\"1e-400\"", "GetFloat", "0", ""},
      {"\"1e400\"", "GetFloat", "0", typeError("float", "string")},
      {"\"0x10\"", "GetFloat", "0", typeError("float", "string")},
      {"\"inf\"", "GetFloat", "0", typeError("float", "string")},
      {"\"abc\"", "GetFloat", "0", typeError("float", "string")},
      {"false", "GetFloatWithDefault", "1.5", typeError("float", "bool")},
      // Lists convert element by element; one bad element fails the list.
      {"[1, \"a\", true, 2.5]", "GetStringSlice", "1,a,true,2.5", ""},
      {"[1, {}]", "GetStringSlice", "", typeError("[]string", "[]interface {}")},
      {"\"a\"", "GetStringSlice", "", typeError("[]string", "string")},
      {"[\"0x10\", 2.7]", "GetIntSlice", "16,2", ""},
      {"[1, \"x\"]", "GetIntSlice", "", typeError("[]int", "[]interface {}")},
      {"[1, \"2.5\"]", "GetFloatSlice", "1,2.5", ""},
      {"[true]", "GetFloatSlice", "", typeError("[]float64", "[]interface {}")},
      {"[1, {\"a\": null}]", "GetSlice", "1,{\"a\":null}", ""},
      {"{}", "GetSlice", "", typeError("[]interface{}", "map[string]interface {}")},
      // Maps.
      {"{\"a\": 1, \"b\": [true]}", "GetStringMap", "a=1,b=[true]", ""},
      {"[1]", "GetStringMap", "", typeError("map[string]interface{}", "[]interface {}")},
      {"{\"a\": 1, \"b\": true, \"c\": \"x\"}", "GetStringMapString", "a=1,b=true,c=x", ""},
      {"{\"a\": [1]}", "GetStringMapString", "", typeError("map[string]string", "map[string]interface {}")},
      // Absent and null values give the default and no error.
      {"", "GetString", "", ""},
      {"null", "GetInt", "0", ""},
      {"", "GetStringWithDefault", "dflt", ""},
      {"null", "GetIntWithDefault", "42", ""},
      {"", "GetBoolWithDefault", "true", ""},
      {"", "GetFloatWithDefault", "1.5", ""},
      {"", "GetStringMap", "", ""},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    std::string path = tmp.Join("config.json");
    // Every case rewrites the same path, and the pluginConfig built right after the write reads
    // that case's content, so no state carries over from earlier cases.
    WriteFile(path, std::string(c.stored).empty() ? "{}" : std::string("{\"k\": ") + c.stored + "}");
    pluginConfig config(path);
    auto [value, err] = readWith(config, c.getter);
    EXPECT_EQ(value, c.want) << c.getter << " of " << c.stored;
    EXPECT_EQ(err, c.err) << c.getter << " of " << c.stored;
  }
}

TEST(PluginConfig, MissingFileIsCreatedEmpty) {
  TempDir tmp;
  pluginConfig config(tmp.Join("plugins/scrutor-service/config.json"));
  EXPECT_FALSE(std::filesystem::exists(tmp.Join("plugins"))) << "nothing is read before the first use";
  // The first read creates the missing directories and writes the file with nothing but an empty
  // object.
  EXPECT_FALSE(config.Get("latest-prod-version").has_value());
  EXPECT_EQ(ReadFile(tmp.Join("plugins/scrutor-service/config.json")), "{}");
}

TEST(PluginConfig, ContentThatIsNotAnObjectIsKeptAside) {
  // The fixed clock gives every aside copy the same stamp. A non-object JSON value, non-JSON text
  // and an empty file all count as broken once they are old. Reads then see no value and no error,
  // the file is replaced by {}, and the old bytes survive unchanged in the aside copy.
  auto clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1704164645)); };
  for (const std::string content : {"[1, 2]", "not json", "\"text\"", ""}) {
    TempDir tmp;
    std::string path = tmp.Join("config.json");
    WriteFile(path, content);
    // Left so long ago that no writer is at work on it.
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    pluginConfig config(path, clock);
    EXPECT_EQ(config.GetString("k").value, "");
    EXPECT_FALSE(config.GetString("k").err);
    EXPECT_EQ(ReadFile(path), "{}");
    EXPECT_EQ(ReadFile(tmp.Join("config.json.corrupt-20240102T030405Z")), content);
  }
  // A second broken file in the same second does not overwrite the first.
  TempDir tmp;
  // The stamped name is already taken here, so the second broken file gets a -1 suffix instead of
  // replacing the first copy.
  WriteFile(tmp.Join("config.json.corrupt-20240102T030405Z"), "first");
  WriteFile(tmp.Join("config.json"), "second");
  pluginConfig config(tmp.Join("config.json"), clock);
  // Any read triggers the load, and the load is when the broken file is moved aside.
  config.Exists("k");
  EXPECT_EQ(ReadFile(tmp.Join("config.json.corrupt-20240102T030405Z")), "first");
  EXPECT_EQ(ReadFile(tmp.Join("config.json.corrupt-20240102T030405Z-1")), "second");
}

// Several runs find the same broken file; the ones that lose the race to
// move it aside read what the winner left and go on.
TEST(PluginConfig, LosingTheRaceToMoveABrokenFileAsideIsNoFailure) {
  TempDir tmp;
  std::string path = tmp.Join("config.json");
  WriteFile(path, "broken");
  bool movedByOther = false;
  // The clock is read just before the move: the other run moves the file
  // first, and writes the fresh one a moment later.
  auto clock = [&] {
    if (!movedByOther) {
      movedByOther = true;
      std::filesystem::rename(path, tmp.Join("config.json.corrupt-other"));
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(1704164645));
  };
  pluginConfig config(path, clock);
  // The object finds the broken file already moved, yet reports no value and no error, and the
  // path ends up holding {}.
  EXPECT_FALSE(config.Exists("k"));
  EXPECT_EQ(ReadFile(path), "{}");
  EXPECT_EQ(ReadFile(tmp.Join("config.json.corrupt-other")), "broken");
  // No copy under this run's own stamp appears, so a run that loses the race leaves the winner's
  // copy as the only one.
  EXPECT_FALSE(std::filesystem::exists(tmp.Join("config.json.corrupt-20240102T030405Z")));
}

TEST(PluginConfig, FilesThatCannotBeSettingsStopTheRunAndSayWhy) {
  TempDir tmp;
  const std::string deep = tmp.Join("deep.json");
  // A value nested 100000 levels deep is over the limit that the Stop text names.
  WriteFile(deep, "{\"k\": " + std::string(100000, '[') + "}");
  pluginConfig config(deep);
  try {
    (void)config.Set("k", "v");  // stops before it returns
    ADD_FAILURE() << "no stop";
  } catch (const base::Stop& s) {
    // The Stop text names the file and the nesting limit.
    EXPECT_EQ(s.Text(), deep + ": nested deeper than 1000 levels");
  }
  // Text in a value that is not UTF-8 loses only that text's bad bytes.
  WriteFile(tmp.Join("lenient.json"), "{\"a\": \"x\xff\", \"b\": \"\\udc00\", \"c\": 1e999, \"d\": 2}");
  pluginConfig lenient(tmp.Join("lenient.json"));
  // A stray invalid byte becomes the Unicode replacement character, and so does a lone surrogate
  // escape. A number too large for a double drops only its own key, and the other keys still read
  // normally.
  EXPECT_EQ(lenient.GetString("a").value, "x\xEF\xBF\xBD");
  EXPECT_EQ(lenient.GetString("b").value, "\xEF\xBF\xBD");
  EXPECT_FALSE(lenient.Exists("c"));
  EXPECT_EQ(lenient.GetInt("d").value, 2);
}

TEST(PluginConfig, SavedFileIsSortedIndentedAndEscaped) {
  TempDir tmp;
  std::string path = tmp.Join("config.json");
  {
    // Each Set saves at once; the scope only ends this object before a second one reads the file.
    pluginConfig config(path);
    EXPECT_FALSE(config.Set("latest-stage-version", "1.0.62"));
    EXPECT_FALSE(config.Set("b", "x<y>&z"));
    EXPECT_FALSE(config.Set("a", 2.5));
    EXPECT_FALSE(config.Set("c", json::parse(R"({"z": 1, "y": [true, null]})")));
    EXPECT_FALSE(config.Set("B", 3.0));
  }
  EXPECT_EQ(ReadFile(path), R"({
  "B": 3,
  "a": 2.5,
  "b": "x\u003cy\u003e\u0026z",
  "c": {
    "y": [
      true,
      null
    ],
    "z": 1
  },
  "latest-stage-version": "1.0.62"
})");
  pluginConfig again(path);
  EXPECT_EQ(again.GetString("b").value, "x<y>&z");
  EXPECT_EQ(again.GetString("latest-stage-version").value, "1.0.62");
}

TEST(PluginConfig, EraseRewritesTheFileEvenForAnAbsentKey) {
  TempDir tmp;
  std::string path = tmp.Join("config.json");
  WriteFile(path, R"({"a":1,"gone":null,"b":"x"})");
  pluginConfig config(path);
  // A null value counts as absent for Exists but stays in the file.
  EXPECT_FALSE(config.Exists("gone"));
  EXPECT_FALSE(config.Erase("never-there"));
  // Erasing a key that was never present still rewrites the whole file in the saved format.
  EXPECT_EQ(ReadFile(path), "{\n  \"a\": 1,\n  \"b\": \"x\",\n  \"gone\": null\n}");
  EXPECT_FALSE(config.Erase("a"));
  EXPECT_FALSE(config.Erase("b"));
  EXPECT_FALSE(config.Erase("gone"));
  EXPECT_EQ(ReadFile(path), "{}");
}

// After the first load the file is replaced by a directory, so the save fails. Set returns the
// error with the save context in front, and the new value is still readable from memory.
TEST(PluginConfig, FailedSaveKeepsTheValueInMemoryAndSaysWhy) {
  TempDir tmp;
  std::string path = tmp.Join("config.json");
  pluginConfig config(path);
  config.Exists("k");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // nothing can be renamed over it
  base::Err err = config.Set("k", "v");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "Unable to save plugin config: read " + path + ": not a regular file");
  EXPECT_EQ(config.GetString("k").value, "v");
}

// Others change the file between this object's load and its save (the host
// at a log-in to another cloud, another run): each save applies only its
// own change to the file as it stands, so nobody's change is undone.
TEST(PluginConfig, SavesApplyTheirChangeToTheFileAsItStands) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  WriteFile(path, R"({"api-cs-endpoint": "https://api.first.nimbra.example", "gone": 1})");
  pluginConfig run(path, nullptr, tmp.Join("config.json.lock"));
  EXPECT_EQ(run.GetString("api-cs-endpoint").value, "https://api.first.nimbra.example");
  // The host rewrites the file by rename; another run erases a key in place.
  WriteFile(tmp.Join("host.json"), R"({"api-cs-endpoint": "https://api.second.nimbra.example", "gone": 1})");
  std::filesystem::rename(tmp.Join("host.json"), path);
  pluginConfig other(path);
  EXPECT_FALSE(other.Erase("gone"));
  // The save rereads the file first, so it keeps the host's new endpoint and the other run's erase
  // of gone and adds only its own key; the object's memory then follows the file.
  EXPECT_FALSE(run.Set("latest-prod-version", "1.0.62"));
  EXPECT_EQ(ReadFile(path), R"({
  "api-cs-endpoint": "https://api.second.nimbra.example",
  "latest-prod-version": "1.0.62"
})");
  EXPECT_EQ(run.GetString("api-cs-endpoint").value, "https://api.second.nimbra.example");
  EXPECT_FALSE(run.Exists("gone"));

  // The same with a writer that rewrites the file in place.
  WriteFile(path, R"({"a": 1})");
  pluginConfig late(path);
  EXPECT_TRUE(late.Exists("a"));
  // The truncating in-place rewrite changes a as well as adding b, and the save of c must keep
  // both.
  std::ofstream(path, std::ios::trunc) << R"({"a": 2, "b": 3})";
  EXPECT_FALSE(late.Set("c", 4));
  EXPECT_EQ(json::parse(ReadFile(path)), json::parse(R"({"a": 2, "b": 3, "c": 4})"));
}

// A file that reads as empty or cut short while its writer rewrites it in
// place is read again for a moment before it counts as broken: the host
// took 200 ms for a rewrite. One that stays cut short is left to its writer
// after that short wait; once nobody has changed it for a while, it is
// kept aside.
TEST(PluginConfig, ATornReadIsReadAgainBeforeTheFileCountsAsBroken) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  const std::string whole = R"({"api-cs-endpoint": "https://api.first.nimbra.example"})";
  // Two torn shapes are tried, an empty file and the first 20 bytes of the whole text. In each,
  // the fake clock completes the file at 200 ms, and the read must return the finished value and
  // leave no aside copy in the directory.
  for (const std::string& torn : {std::string(), whole.substr(0, 20)}) {
    WriteFile(path, torn);
    // The host's write lands once the reads have waited 200 ms.
    testsupport::FakeTime time;
    time.At(std::chrono::milliseconds(200), [&] { std::ofstream(path, std::ios::trunc) << whole; });
    pluginConfig config(path, nullptr, {}, persistor::kTornReadWait, time.Waiter());
    EXPECT_EQ(config.GetString("api-cs-endpoint").value, "https://api.first.nimbra.example");
    EXPECT_EQ(ReadFile(path), whole);
    for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) {
      EXPECT_EQ(e.path().filename(), "config.json");
    }
  }
  // A file that stays cut short and was modified just now costs exactly the torn-read wait and is
  // left untouched.
  WriteFile(path, "{\"cut");
  testsupport::FakeTime time;
  pluginConfig inProgress(path, nullptr, {}, persistor::kTornReadWait, time.Waiter());
  EXPECT_FALSE(inProgress.Exists("cut"));
  EXPECT_EQ(time.Slept(), persistor::kTornReadWait);
  EXPECT_EQ(ReadFile(path), "{\"cut");
  // Once the file is aged by an hour, a fresh object with the default waiter treats it as broken
  // and starts over from {}.
  std::filesystem::last_write_time(path,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  pluginConfig broken(path);
  EXPECT_FALSE(broken.Exists("cut"));
  EXPECT_EQ(ReadFile(path), "{}");
}

// A plain file where a parent directory must go makes directory creation fail, and the Stop text
// names the mkdir step and that path.
TEST(PluginConfig, FileThatCannotBeCreatedStopsTheRun) {
  TempDir tmp;
  WriteFile(tmp.Join("plugins"), "a file where the directory should be");
  pluginConfig config(tmp.Join("plugins/scrutor-service/config.json"));
  try {
    config.Get("k");
    ADD_FAILURE() << "no stop";
  } catch (const base::Stop& s) {
    EXPECT_EQ(s.Text(), "mkdir " + tmp.Join("plugins") + ": not a directory");
  }
}

}  // namespace
