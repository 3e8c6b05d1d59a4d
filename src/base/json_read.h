// Reading records from JSON values that came from outside (replies, token
// claims): typed members are taken from objects, and any value ends in a
// record or an error value, never in an exception. The text itself is read
// by jsontext (base/json_text.h), whose one pass bounds the nesting first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace jsonread {

// The JSON type name of a value, as error texts show it ("number", "array").
std::string TypeName(const nlohmann::json& v);

// How a record is read.
struct Rules {
  // Every member of the wrong type is named in one error ("values of the
  // wrong type: A, B"), as the host's own files are checked; otherwise the
  // first one's own error is kept.
  bool collectAll = false;
  // An integer field also takes a zero written as a number with a fraction
  // or a sign ("0.0", "-0"), which some writers of the host's files produce;
  // otherwise only integer literals are integers.
  bool zeroFractionIsZero = false;
};

// Takes typed members from one object. A member that is missing or null
// leaves the field as it is; a member of the wrong type is an error and the
// other members are still read. Each reader returns whether it took a value.
class Fields {
 public:
  // record: the record's name, for error texts.
  Fields(const nlohmann::json& obj, std::string record, Rules rules = {})
      : obj_(obj), record_(std::move(record)), rules_(rules) {}
  bool Text(const char* key, std::string& out);
  bool Bool(const char* key, bool& out);
  // A whole number that fits 64 bits: a fraction, an exponent form or a
  // text is of the wrong type (but see Rules). want names the field's kind
  // in error texts.
  bool Int64(const char* key, int64_t& out, const char* want = "integer");
  // A member object, whose own members read(Fields&) takes; its errors
  // count as this record's.
  template <class F>
  void Record(const char* key, F read) {
    const nlohmann::json* v = member(key, "object", [](const nlohmann::json& j) { return j.is_object(); });
    if (v) readNested(*v, key, read);
  }
  // A member array of records: read(Fields&) takes each object in it, and a
  // null item as a record without members; an item of another type is left
  // out and counts as a member "key[]" of the wrong type. True when the
  // member was an array.
  template <class F>
  bool Records(const char* key, F read) {
    const nlohmann::json* v = member(key, "array", [](const nlohmann::json& j) { return j.is_array(); });
    if (!v) return false;
    const std::string item = std::string(key) + "[]";
    for (const nlohmann::json& j : *v) {
      if (j.is_null()) {
        readNested(emptyObject(), item.c_str(), read);
      } else if (j.is_object()) {
        readNested(j, item.c_str(), read);
      } else {
        wrongType(j, item.c_str(), "object");
      }
    }
    return true;
  }
  base::Err Error() const;

 private:
  const nlohmann::json* member(const char* key, const char* want, bool ok(const nlohmann::json&));
  void wrongType(const nlohmann::json& v, const char* key, const char* want);
  static const nlohmann::json& emptyObject();
  template <class F>
  void readNested(const nlohmann::json& obj, const char* key, F& read) {
    Fields nested(obj, key, rules_);
    read(nested);
    if (!err_) err_ = nested.err_;
    bad_.insert(bad_.end(), nested.bad_.begin(), nested.bad_.end());
  }

  const nlohmann::json& obj_;
  std::string record_;
  Rules rules_;
  base::Err err_;                 // the first member of the wrong type
  std::vector<std::string> bad_;  // every one, under collectAll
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
