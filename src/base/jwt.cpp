/*
 * Pulls the claims object out of a token without checking its signature. Claims trims an optional
 * bearer prefix, splits on dots and, when the rules ask, checks the header segment. It then hands
 * the second segment to decodeObject, which base64url-decodes and parses it. Faults in the token's
 * shape become errors, while a claims segment that is not a JSON object becomes an empty optional.
 */
#include "base/jwt.h"

#include <string>
#include <vector>

#include "base/base64.h"
#include "base/json_text.h"
#include "base/strings.h"

namespace jwt {

namespace {

std::optional<nlohmann::json> decodeObject(std::string_view segment, const Rules& rules) {
  // Fill is stripped only from a segment whose length is a multiple of four, and at most two '='
  // signs are removed.
  if (rules.fillAllowed && segment.size() % 4 == 0) {
    size_t fill = 0;
    while (fill < 2 && fill < segment.size() && segment[segment.size() - 1 - fill] == '=') ++fill;
    segment.remove_suffix(fill);
  }
  std::optional<std::string> text = base64::URLDecode(segment);
  if (!text) return std::nullopt;
  std::optional<nlohmann::json> object = jsontext::Parse(*text);
  if (!object || !object->is_object()) return std::nullopt;
  return object;
}

}  // namespace

base::Result<std::optional<nlohmann::json>> Claims(std::string_view token, const Rules& rules) {
  if (rules.bearerPrefix && token.size() > 6 &&
      (strs::StartsWith(token, "bearer ") || strs::StartsWith(token, "Bearer "))) {
    token.remove_prefix(7);
  }
  std::vector<std::string> parts = strs::Split(token, ".");
  if (parts.size() < 3 || (rules.exactlyThreeSegments && parts.size() != 3)) {
    return base::NewError("cannot parse token");
  }
  if (rules.checkHeader && !decodeObject(parts[0], rules)) return base::NewError("token malformed");
  return decodeObject(parts[1], rules);
}

}  // namespace jwt
