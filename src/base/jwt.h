// Reading the claims of a JSON Web Token without checking its signature: the
// token service checks that. The readers here only test a token's expiry
// before a request or show who is logged in. Each reader names its rules.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json_read.h"

namespace jwt {

struct Rules {
  // "Bearer " or "bearer " before the token is skipped.
  bool bearerPrefix = false;
  // Exactly three segments; otherwise three or more.
  bool exactlyThreeSegments = false;
  // The header must be a base64url-encoded JSON object.
  bool checkHeader = false;
  // Segments may end in the "=" fill characters of base64.
  bool fillAllowed = false;
  // A claim of another type than its reader asks for spoils every claim;
  // otherwise that claim alone is left out.
  bool strictClaimTypes = false;
};

// The claims segment as a JSON object: the error "cannot parse token" when
// the segments are not as the rules ask, "token malformed" for a header the
// rules check that is not a JSON object; nullopt when the claims segment does
// not decode to a JSON object.
base::Result<std::optional<nlohmann::json>> Claims(std::string_view token, const Rules& rules);

// Reads the claims with read(jsonread::Fields&). False when there were none
// to read, or a claim had the wrong type under strictClaimTypes: the caller
// then keeps no claim.
template <class F>
base::Result<bool> ReadClaims(std::string_view token, const Rules& rules, F read) {
  base::Result<std::optional<nlohmann::json>> claims = Claims(token, rules);
  if (!claims.ok()) return claims.error();
  if (!claims.value()) return false;
  jsonread::Fields fields(*claims.value(), "claims");
  read(fields);
  return !(rules.strictClaimTypes && fields.Error());
}

}  // namespace jwt
