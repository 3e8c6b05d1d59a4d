// Reading records from JSON values that came from outside (replies, token
// claims): typed members are taken from objects, and any value ends in a
// record or an error value, never in an exception. The text itself is read
// by jsontext (base/json_text.h), whose one pass bounds the nesting first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace jsonread {

// The JSON type name of a value, as error texts show it ("number", "array").
std::string TypeName(const nlohmann::json& v);

// Takes typed members from one object. A member that is missing or null
// leaves the field as it is; a member of the wrong type is an error (the
// first one is kept) and the other members are still read. Each reader
// returns whether it took a value.
class Fields {
 public:
  // record: the record's name, for error texts.
  Fields(const nlohmann::json& obj, std::string record) : obj_(obj), record_(std::move(record)) {}
  bool Text(const char* key, std::string& out);
  bool Bool(const char* key, bool& out);
  // A whole number that fits 64 bits: a fraction, an exponent form or a
  // text is of the wrong type. want names the field's kind in error texts.
  bool Int64(const char* key, int64_t& out, const char* want = "integer");
  // A member object, whose own members read(Fields&) takes; its errors
  // count as this record's.
  template <class F>
  void Record(const char* key, F read) {
    const nlohmann::json* v = member(key, "object", [](const nlohmann::json& j) { return j.is_object(); });
    if (!v) return;
    Fields nested(*v, key);
    read(nested);
    if (!err_) err_ = nested.err_;
  }
  const base::Err& Error() const { return err_; }

 private:
  const nlohmann::json* member(const char* key, const char* want, bool ok(const nlohmann::json&));

  const nlohmann::json& obj_;
  std::string record_;
  base::Err err_;
};

// The error for a value of the wrong type where a record of that name was
// expected.
base::Err WrongType(const nlohmann::json& v, std::string_view record);

// Reads a record's members with read(Fields&): null is a record without
// members, any other value but an object is an error.
template <class F>
base::Err ReadRecord(const nlohmann::json& j, std::string_view record, F read) {
  if (j.is_null()) return {};
  if (!j.is_object()) return WrongType(j, record);
  Fields f(j, std::string(record));
  read(f);
  return f.Error();
}

}  // namespace jsonread
