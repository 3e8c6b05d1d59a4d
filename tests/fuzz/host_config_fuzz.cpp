// The host's configuration file: whatever the host (or a user) left in it is
// loaded, a token is changed, the whole record is saved, and the file read
// again. Every save must be valid JSON that reads back to what was written,
// and keys this program does not know must come through unchanged.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "fuzz_support.h"
#include "sdk/configuration/core_config.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

const char kToken[] = "fuzz-access-token";

testsupport::TempDir& Dir() {
  static testsupport::TempDir dir;
  return dir;
}

std::vector<std::string> errors;

std::shared_ptr<coreconfig::ReadWriter> Open(const std::string& path) {
  // No file here is being written by anyone: a broken one is not waited for.
  return coreconfig::NewCoreConfigFromPath(
      path, Dir().Join("cf.json"), [](const base::Err& err) { errors.push_back(err.Message()); }, {},
      std::chrono::milliseconds(0));
}

// The top-level keys of the record, from the file a missing one is created as.
const std::set<std::string>& RecordKeys() {
  static const std::set<std::string> keys = [] {
    std::string path = Dir().Join("empty.json");
    (void)Open(path)->IAMToken();
    std::set<std::string> k;
    const json created = json::parse(testsupport::ReadFile(path));
    for (const auto& [name, value] : created.items()) k.insert(name);
    std::filesystem::remove(path);
    return k;
  }();
  return keys;
}

// The numbers of o as this program reads them (l is the same text read by
// its own parser, which keeps the sign of -0, unlike nlohmann's).
void TakeNumbers(ordered_json& o, const json& l) {
  if (o.is_object()) {
    for (auto it = o.begin(); it != o.end(); ++it) TakeNumbers(it.value(), l.at(it.key()));
  } else if (o.is_array()) {
    for (size_t i = 0; i < o.size(); ++i) TakeNumbers(o[i], l.at(i));
  } else if (o.is_number()) {
    o = ordered_json(l);
  }
}

// A saved file is valid JSON (strictly parsed, so invalid UTF-8 fails too)
// and holds an object.
json Read(const std::string& text) {
  FUZZ_CHECK_MSG(json::accept(text), text);
  std::optional<json> j = jsontext::Parse(text);
  FUZZ_CHECK_MSG(j && j->is_object(), text);
  return *j;
}

// A file saved with its keys in byte order: reading it and writing it again
// gives the same bytes.
json Saved(const std::string& text) {
  json j = Read(text);
  FUZZ_CHECK_MSG(jsontext::Marshal(j) == text, text);
  return j;
}

// The same for a file written in the record's field order.
ordered_json SavedInOrder(const std::string& text) {
  json j = Read(text);
  ordered_json o = ordered_json::parse(text);
  TakeNumbers(o, j);
  FUZZ_CHECK_MSG(jsontext::Marshal(o) == text, text);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::set<std::string>& recordKeys = RecordKeys();
  std::string input(reinterpret_cast<const char*>(data), size);
  // A file that is not a JSON object is read again a few times with pauses
  // (the host may be writing it) and then refused for writes: only the
  // parser is worth fuzzing there.
  std::optional<json> before = jsontext::Parse(input);
  if (!before || !before->is_object()) return 0;

  const std::string path = Dir().Join("config.json");
  testsupport::WriteFile(path, input);
  errors.clear();

  auto store = Open(path);
  const std::string refresh = store->IAMRefreshToken();
  const std::string endpoint = store->APIEndpoint();
  const size_t repos = store->PluginRepos().size();
  const int64_t timeout = store->HTTPTimeout();

  // A token change writes that key alone.
  store->SetIAMToken(kToken);
  FUZZ_CHECK_MSG(errors.empty(), errors.front());
  json afterToken = Saved(testsupport::ReadFile(path));
  FUZZ_CHECK(afterToken["IAMToken"] == kToken);
  json rest = afterToken;
  rest.erase("IAMToken");
  json expected = *before;
  expected.erase("IAMToken");
  FUZZ_CHECK_MSG(rest == expected, afterToken.dump(-1, ' ', false, json::error_handler_t::replace));

  // A second store reads what the first one wrote.
  auto again = Open(path);
  FUZZ_CHECK(again->IAMToken() == kToken);
  FUZZ_CHECK(again->IAMRefreshToken() == refresh);
  FUZZ_CHECK(again->APIEndpoint() == endpoint);
  FUZZ_CHECK(again->PluginRepos().size() == repos);
  FUZZ_CHECK(again->HTTPTimeout() == timeout);

  // A whole-record write keeps every key the record does not know.
  again->SetLocale("fr_FR");
  FUZZ_CHECK_MSG(errors.empty(), errors.front());
  ordered_json whole = SavedInOrder(testsupport::ReadFile(path));
  for (const auto& [name, value] : before->items()) {
    if (recordKeys.count(name)) continue;
    FUZZ_CHECK_MSG(whole.contains(name), name);
    FUZZ_CHECK_MSG(json(whole[name]) == value, name);
  }
  FUZZ_CHECK(whole["Locale"] == "fr_FR");
  FUZZ_CHECK(whole["IAMToken"] == kToken);
  FUZZ_CHECK(Open(path)->Locale() == "fr_FR");
  return 0;
}
