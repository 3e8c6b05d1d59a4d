#include "base/json_read.h"

#include <fmt/format.h>

namespace jsonread {

std::string TypeName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "object";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "number";
    default:
      return "value";
  }
}

base::Err WrongType(const nlohmann::json& v, std::string_view record) {
  return base::NewError(fmt::format("cannot read JSON {} as {}", TypeName(v), record));
}

const nlohmann::json* Fields::member(const char* key, const char* want, bool ok(const nlohmann::json&)) {
  if (!obj_.is_object()) return nullptr;
  auto it = obj_.find(key);
  if (it == obj_.end() || it->is_null()) return nullptr;
  if (!ok(*it)) {
    if (!err_) {
      err_ = base::NewError(
          fmt::format("cannot read JSON {} as {} field \"{}\" of {}", TypeName(*it), want, key, record_));
    }
    return nullptr;
  }
  return &*it;
}

bool Fields::Text(const char* key, std::string& out) {
  const auto* v = member(key, "text", [](const nlohmann::json& j) { return j.is_string(); });
  if (v) out = v->get_ref<const std::string&>();
  return v != nullptr;
}

bool Fields::Bool(const char* key, bool& out) {
  const auto* v = member(key, "boolean", [](const nlohmann::json& j) { return j.is_boolean(); });
  if (v) out = v->get<bool>();
  return v != nullptr;
}

bool Fields::Int64(const char* key, int64_t& out, const char* want) {
  // Integer literals only: the parser keeps 1.0 and 1e3 as floating point.
  const auto* v = member(key, want, [](const nlohmann::json& j) {
    return j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)
                                  : j.is_number_integer();
  });
  if (v) out = v->is_number_unsigned() ? static_cast<int64_t>(v->get<uint64_t>()) : v->get<int64_t>();
  return v != nullptr;
}

}  // namespace jsonread
