// Claims of access tokens, read without checking the signature: both the
// expiry test's reader and the reader of who is logged in. The fuzz input is
// either a whole token or the claims text inside a well-formed token; the
// claims read are the ones the text holds.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/json_text.h"
#include "fuzz_support.h"
#include "plugin/resources/jwt.h"
#include "sdk/configuration/iam_token_info.h"

namespace {

using nlohmann::json;

bool SameClaims(const resources::Claims& a, const resources::Claims& b) {
  return a.aud == b.aud && a.exp == b.exp && a.jti == b.jti && a.iat == b.iat && a.iss == b.iss &&
         a.nbf == b.nbf && a.sub == b.sub;
}

void CheckText(const json& claims, const char* key, const std::string& got) {
  auto it = claims.find(key);
  if (it != claims.end() && it->is_string()) {
    FUZZ_CHECK_MSG(got == it->get<std::string>(), key);
  } else {
    FUZZ_CHECK_MSG(got.empty(), key);
  }
}

// Integer claims are read when they fit 64 bits; anything else is 0.
void CheckNumber(const json& claims, const char* key, int64_t got) {
  auto it = claims.find(key);
  int64_t want = 0;
  if (it != claims.end() && it->is_number_unsigned()) {
    if (it->get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()))
      want = int64_t(it->get<uint64_t>());
  } else if (it != claims.end() && it->is_number_integer()) {
    want = it->get<int64_t>();
  }
  FUZZ_CHECK_MSG(got == want, key);
}

void WholeToken(const std::string& token) {
  base::Result<resources::Claims> claims = resources::parseJWTToken(token);
  if (!claims.ok()) {
    std::string m = claims.error().Message();
    FUZZ_CHECK_MSG(m == "cannot parse token" || m == "token malformed", m);
  }
  (void)coreconfig::NewIAMTokenInfo(token);
  // The scheme word in front changes nothing.
  if (token.rfind("Bearer ", 0) != 0 && token.rfind("bearer ", 0) != 0) {
    base::Result<resources::Claims> bearer = resources::parseJWTToken("Bearer " + token);
    FUZZ_CHECK(bearer.ok() == claims.ok());
    if (claims.ok()) FUZZ_CHECK(SameClaims(bearer.value(), claims.value()));
  }
}

void ClaimsText(const std::string& payload, bool pad) {
  const std::string token = base64::URLEncode(R"({"alg":"RS256","typ":"JWT"})", pad) + "." +
                            base64::URLEncode(payload, pad) + ".c2lnbmF0dXJl";
  base::Result<resources::Claims> got = resources::parseJWTToken(token);
  FUZZ_CHECK(got.ok());
  const resources::Claims& c = got.value();
  coreconfig::IAMTokenInfo info = coreconfig::NewIAMTokenInfo("Bearer " + token);

  std::optional<json> j = jsontext::Parse(payload);
  if (!j || !j->is_object()) {
    FUZZ_CHECK(SameClaims(c, resources::Claims{}));
    FUZZ_CHECK(info.IAMID.empty() && info.Expiry == 0);
    return;
  }
  CheckText(*j, "aud", c.aud);
  CheckText(*j, "jti", c.jti);
  CheckText(*j, "iss", c.iss);
  CheckText(*j, "sub", c.sub);
  CheckNumber(*j, "exp", c.exp);
  CheckNumber(*j, "iat", c.iat);
  CheckNumber(*j, "nbf", c.nbf);
  // The account reader takes all of its claims or none.
  if (!info.IAMID.empty()) CheckText(*j, "iam_id", info.IAMID);
  if (!info.Email.empty()) CheckText(*j, "email", info.Email);
  (void)resources::ClaimsValidAt(c, 1700000000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Reader in(data, size);
  const uint8_t mode = in.Byte();
  const std::string rest = in.Rest();
  if (mode & 1) {
    ClaimsText(rest, (mode & 2) != 0);
  } else {
    WholeToken(rest);
  }
  return 0;
}
