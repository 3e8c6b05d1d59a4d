// Access tokens of the stand-in: JWTs signed with HMAC-SHA256 under a key made
// at start, so a token from another stand-in run, or an edited one, is
// refused. Only the signature and the time claims are checked.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

class TokenSigner {
 public:
  // A fresh random key.
  TokenSigner();

  // A token for the subject, valid from now for ttlSeconds.
  std::string Issue(const std::string& subject, int64_t nowSeconds, int64_t ttlSeconds) const;
  // True when the token (without "Bearer ") carries this signer's signature
  // and is valid at that time.
  bool Verify(const std::string& token, int64_t nowSeconds) const;

 private:
  std::string sign(const std::string& signingInput) const;
  std::string key_;
};

}  // namespace standin
