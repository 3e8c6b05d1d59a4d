// Reading JSON that comes from outside (service replies): the whole text is
// parsed with its nesting depth bounded first, and typed members are taken
// from objects, so that any text ends in a value or an error, never in an
// exception or a deep recursion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace jsonread {

// Deeper nesting than this is refused before parsing. The records read
// here are two levels deep; this leaves ample room for members that are
// ignored.
inline constexpr size_t kMaxDepth = 512;

// The nesting depth of arrays and objects in a JSON text, counted in one
// pass outside strings; the text need not be valid.
size_t NestingDepth(std::string_view text);

// Parses a whole JSON text: an error when it is not valid JSON (including
// strings that are not valid UTF-8) or nests deeper than kMaxDepth.
base::Result<nlohmann::json> Parse(std::string_view text);

// The JSON type name of a value, as error texts show it ("number", "array").
std::string TypeName(const nlohmann::json& v);

// Takes typed members from one object. A member that is missing or null
// leaves the field as it is; a member of the wrong type is an error (the
// first one is kept) and the other members are still read.
class Fields {
 public:
  // record: the record's name, for error texts.
  Fields(const nlohmann::json& obj, std::string record) : obj_(obj), record_(std::move(record)) {}
  void Text(const char* key, std::string& out);
  void Bool(const char* key, bool& out);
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

// Parses the text and reads it into out with FromJSON (found by
// argument-dependent lookup).
template <class T>
base::Err Unmarshal(std::string_view text, T& out) {
  base::Result<nlohmann::json> v = Parse(text);
  if (!v.ok()) return v.error();
  return FromJSON(v.value(), out);
}

}  // namespace jsonread
