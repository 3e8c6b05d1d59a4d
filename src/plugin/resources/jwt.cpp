#include "plugin/resources/jwt.h"

#include "base/jwt.h"

namespace resources {

base::Result<Claims> parseJWTToken(std::string token) {
  // A claim of another type is left out, as if it were absent: the service
  // judges the token, this only spares a request it would refuse.
  static constexpr jwt::Rules kRules{
      .bearerPrefix = true, .exactlyThreeSegments = true, .checkHeader = true, .fillAllowed = true};
  Claims claims;
  base::Result<bool> read = jwt::ReadClaims(token, kRules, [&claims](jsonread::Fields& f) {
    f.Text("aud", claims.aud);
    f.Int64("exp", claims.exp);
    f.Text("jti", claims.jti);
    f.Int64("iat", claims.iat);
    f.Text("iss", claims.iss);
    f.Int64("nbf", claims.nbf);
    f.Text("sub", claims.sub);
  });
  if (!read.ok()) return read.error();
  return claims;
}

bool ClaimsValidAt(const Claims& claims, int64_t now) {
  if (claims.exp != 0 && now > claims.exp) return false;
  if (claims.iat != 0 && now < claims.iat) return false;
  if (claims.nbf != 0 && now < claims.nbf) return false;
  return true;
}

}  // namespace resources
