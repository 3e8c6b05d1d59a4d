#include "base/json_read.h"

#include <fmt/format.h>

namespace jsonread {

size_t NestingDepth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) deepest = depth;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

base::Result<nlohmann::json> Parse(std::string_view text) {
  if (NestingDepth(text) > kMaxDepth)
    return base::NewError(fmt::format("invalid JSON: nested deeper than {} levels", kMaxDepth));
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    // "[json.exception.parse_error.101] parse error at ..." without the tag.
    std::string_view what = e.what();
    size_t tag = what.find("] ");
    if (tag != std::string_view::npos && what.front() == '[') what.remove_prefix(tag + 2);
    return base::NewError("invalid JSON: " + std::string(what));
  } catch (const std::exception& e) {
    return base::NewError(std::string("invalid JSON: ") + e.what());
  }
}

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

void Fields::Text(const char* key, std::string& out) {
  if (const auto* v = member(key, "text", [](const nlohmann::json& j) { return j.is_string(); }))
    out = v->get_ref<const std::string&>();
}

void Fields::Bool(const char* key, bool& out) {
  if (const auto* v = member(key, "boolean", [](const nlohmann::json& j) { return j.is_boolean(); }))
    out = v->get<bool>();
}

}  // namespace jsonread
