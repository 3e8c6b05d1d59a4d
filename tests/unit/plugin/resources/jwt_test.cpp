#include "plugin/resources/jwt.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "support/jwt.h"

namespace {

// Token claims nest as deep as any JSON this program reads from outside, and
// no deeper; a claim of another type is left out, as if absent.
TEST(JWT, ClaimsAreReadUpToTheOneNestingBound) {
  struct Case {
    std::string claims;
    int64_t exp;
    std::string sub;
  };
  const Case cases[] = {
      {R"({"exp":5,"sub":"s","x":)" + std::string(999, '[') + std::string(999, ']') + "}", 5, "s"},
      {R"({"exp":5,"sub":"s","x":)" + std::string(1000, '[') + std::string(1000, ']') + "}", 0, ""},
      {R"({"exp":"5","sub":"s","nbf":1.5})", 0, "s"},
  };
  for (const auto& c : cases) {
    base::Result<resources::Claims> claims = resources::parseJWTToken(testsupport::TokenWithClaims(c.claims));
    ASSERT_TRUE(claims.ok()) << claims.error().Message();
    EXPECT_EQ(claims.value().exp, c.exp) << c.claims.substr(0, 40);
    EXPECT_EQ(claims.value().sub, c.sub) << c.claims.substr(0, 40);
    EXPECT_EQ(claims.value().nbf, 0);
  }
}

}  // namespace
