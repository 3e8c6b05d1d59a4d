/*
 * Reads typed members of JSON objects into records, turning wrong types into error values instead
 * of exceptions. Each Fields reader calls member, which skips missing and null members and checks
 * the type with a predicate. A failed check goes to wrongType, which keeps the first error and,
 * under collectAll, also the key. Error then returns that first error or one error naming every
 * collected key. Integer fields take only integer literals that fit int64, plus a floating zero
 * when zeroFractionIsZero is set.
 */
#include "base/json_read.h"

#include <fmt/format.h>

namespace jsonread {

namespace {

// The parser keeps 1.0, 1e3 and -0 as floating point.
bool integerLiteral(const nlohmann::json& j) {
  // An unsigned value above INT64_MAX, such as 18446744073709551615, fails here, while every
  // signed integer fits.
  return j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)
                                : j.is_number_integer();
}

bool integerOrZero(const nlohmann::json& j) {
  // With zeroFractionIsZero, 0.0 and -0 pass here, and Int64 then stores 0.
  return integerLiteral(j) || (j.is_number_float() && j.get<double>() == 0);
}

}  // namespace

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
  // Missing and null both return nullptr without an error, so the caller's field keeps its value.
  if (it == obj_.end() || it->is_null()) return nullptr;
  if (!ok(*it)) {
    wrongType(*it, key, want);
    return nullptr;
  }
  return &*it;
}

void Fields::wrongType(const nlohmann::json& v, const char* key, const char* want) {
  if (rules_.collectAll) bad_.emplace_back(key);
  // Only the first wrong member's message is kept; later ones add only their key to bad_.
  if (!err_) {
    err_ = base::NewError(
        fmt::format("cannot read JSON {} as {} field \"{}\" of {}", TypeName(v), want, key, record_));
  }
}

const nlohmann::json& Fields::emptyObject() {
  // Static, so a null item in Records gets a reference that outlives the nested Fields.
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}

base::Err Fields::Error() const {
  // Without collectAll, or with no wrong member, the first error (possibly empty) comes back as it
  // is.
  if (!rules_.collectAll || !err_) return err_;
  std::string names;
  for (const std::string& name : bad_) names += (names.empty() ? "" : ", ") + name;
  return base::NewError(fmt::format("values of the wrong type: {}", names));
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
  const auto* v = member(key, want, rules_.zeroFractionIsZero ? integerOrZero : integerLiteral);
  if (!v) return false;
  if (v->is_number_float()) {
    out = 0;
  } else {
    // The cast to int64_t stays in range because integerLiteral already refused anything above
    // INT64_MAX.
    out = v->is_number_unsigned() ? static_cast<int64_t>(v->get<uint64_t>()) : v->get<int64_t>();
  }
  return true;
}

}  // namespace jsonread
