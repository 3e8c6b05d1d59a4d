// Reading the claims of the access token, to test its expiry locally. The
// signature is not checked: the service does that; this only spares a
// request that would be refused.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace resources {

// The registered claims; a missing or unreadable numeric claim is 0.
struct Claims {
  std::string aud;
  int64_t exp = 0;
  std::string jti;
  int64_t iat = 0;
  std::string iss;
  int64_t nbf = 0;
  std::string sub;
};

// Takes a JWT, optionally after "Bearer " or "bearer ". Fails with "cannot
// parse token" unless there are exactly three segments, and with "token
// malformed" when the header is not a base64url-encoded JSON object. A claims
// segment that does not decode leaves the claims as far as they were read.
base::Result<Claims> parseJWTToken(std::string token);

// False when exp is set and now is past it, or iat or nbf is set and now is
// before it; no tolerance either way.
bool ClaimsValidAt(const Claims& claims, int64_t nowSeconds);

}  // namespace resources
