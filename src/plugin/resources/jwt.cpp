#include "plugin/resources/jwt.h"

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_text.h"
#include "base/strings.h"
#include "sdk/configuration/iam_token_info.h"

namespace resources {

namespace {

// A segment may come with or without its "=" fill characters.
std::optional<std::string> decodeSegment(std::string_view segment) {
  if (segment.size() % 4 == 0) {
    size_t fill = 0;
    while (fill < 2 && fill < segment.size() && segment[segment.size() - 1 - fill] == '=') ++fill;
    segment.remove_suffix(fill);
  }
  return coreconfig::DecodeBase64URL(segment);
}

}  // namespace

base::Result<Claims> parseJWTToken(std::string token) {
  if (token.size() > 6 && (strs::StartsWith(token, "bearer ") || strs::StartsWith(token, "Bearer "))) {
    token.erase(0, 7);
  }
  std::vector<std::string> parts = strs::Split(token, ".");
  if (parts.size() != 3) return base::NewError("cannot parse token");
  std::optional<std::string> header = decodeSegment(parts[0]);
  if (!header) return base::NewError("token malformed");
  std::optional<nlohmann::json> headerJSON = jsontext::Parse(*header);
  if (!headerJSON || !headerJSON->is_object()) return base::NewError("token malformed");

  Claims claims;
  std::optional<std::string> payload = decodeSegment(parts[1]);
  if (!payload) return claims;
  std::optional<nlohmann::json> c = jsontext::Parse(*payload);
  if (!c || !c->is_object()) return claims;
  // A claim of another type is left out, as if it were absent: the service
  // judges the token, this only spares a request it would refuse.
  jsonread::Fields f(*c, "claims");
  f.Text("aud", claims.aud);
  f.Int64("exp", claims.exp);
  f.Text("jti", claims.jti);
  f.Int64("iat", claims.iat);
  f.Text("iss", claims.iss);
  f.Int64("nbf", claims.nbf);
  f.Text("sub", claims.sub);
  return claims;
}

bool ClaimsValidAt(const Claims& claims, int64_t now) {
  if (claims.exp != 0 && now > claims.exp) return false;
  if (claims.iat != 0 && now < claims.iat) return false;
  if (claims.nbf != 0 && now < claims.nbf) return false;
  return true;
}

}  // namespace resources
