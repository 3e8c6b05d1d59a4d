#include "sdk/types/unix_time.h"

#include <climits>

#include <fmt/format.h>

#include "base/clock_range.h"

namespace types {

namespace {

const nlohmann::json* member(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string kindOf(const nlohmann::json& v) {
  if (v.is_number_float()) return "number";
  return v.type_name();
}

}  // namespace

UnixTime::UnixTime(Clock::time_point t)
    : t_(t), seconds_(std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count()) {}

UnixTime UnixTime::FromSeconds(int64_t seconds) {
  UnixTime t(clockrange::FromSeconds(seconds));
  t.seconds_ = seconds;
  t.set_ = true;
  return t;
}

void to_json(nlohmann::json& j, const UnixTime& t) {
  j = t.Seconds();
}
void to_json(nlohmann::ordered_json& j, const UnixTime& t) {
  j = t.Seconds();
}

void from_json(const nlohmann::json& j, UnixTime& t) {
  if (j.is_number_unsigned()) {
    uint64_t v = j.get<uint64_t>();
    if (v > static_cast<uint64_t>(INT64_MAX)) throw DecodeError("time value out of range");
    t = UnixTime::FromSeconds(static_cast<int64_t>(v));
    return;
  }
  if (j.is_number_integer()) {
    t = UnixTime::FromSeconds(j.get<int64_t>());
    return;
  }
  throw DecodeError(fmt::format("cannot read {} as a time in whole seconds", kindOf(j)));
}

void RequireObject(const nlohmann::json& j, const char* record) {
  if (!j.is_object()) throw DecodeError(fmt::format("cannot read {} as {}", kindOf(j), record));
}

void ReadField(const nlohmann::json& obj, const char* key, std::string& out) {
  const nlohmann::json* v = member(obj, key);
  if (!v) return;
  if (!v->is_string())
    throw DecodeError(fmt::format("field \"{}\": cannot read {} as string", key, kindOf(*v)));
  out = v->get<std::string>();
}

void ReadField(const nlohmann::json& obj, const char* key, int64_t& out) {
  const nlohmann::json* v = member(obj, key);
  if (!v) return;
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    out = v->get<int64_t>();
    return;
  }
  if (v->is_number_unsigned() && v->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) {
    out = static_cast<int64_t>(v->get<uint64_t>());
    return;
  }
  throw DecodeError(fmt::format("field \"{}\": cannot read {} as a 64-bit integer", key, kindOf(*v)));
}

void ReadField(const nlohmann::json& obj, const char* key, bool& out) {
  const nlohmann::json* v = member(obj, key);
  if (!v) return;
  if (!v->is_boolean())
    throw DecodeError(fmt::format("field \"{}\": cannot read {} as bool", key, kindOf(*v)));
  out = v->get<bool>();
}

void ReadField(const nlohmann::json& obj, const char* key, UnixTime& out) {
  const nlohmann::json* v = member(obj, key);
  if (!v) return;
  try {
    from_json(*v, out);
  } catch (const DecodeError& e) {
    throw DecodeError(fmt::format("field \"{}\": {}", key, e.what()));
  }
}

}  // namespace types
