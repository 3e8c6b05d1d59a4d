/*
 * Signs and checks HS256 JWTs under a 32-byte random key made in the constructor and kept only in
 * memory. Issue encodes a fixed header and the claims and appends sign() over them; Verify
 * recomputes sign() over everything before the last dot, compares in constant time, then parses
 * the claims and checks their times.
 */
#include "token_signer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "plugin/resources/endpoint.h"
#include "plugin/resources/jwt.h"

namespace standin {

TokenSigner::TokenSigner() : key_(32, '\0') {
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key_.data()), static_cast<int>(key_.size())) != 1) {
    throw std::runtime_error("no random bytes for the signing key");
  }
}

std::string TokenSigner::sign(const std::string& signingInput) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac, &len);
  return base64::URLEncode(std::string(reinterpret_cast<const char*>(mac), len));
}

std::string TokenSigner::Issue(const std::string& subject, int64_t nowSeconds, int64_t ttlSeconds) const {
  // jti is random, so two tokens for one subject in the same second still differ.
  nlohmann::ordered_json claims = {{"iss", "sv-standin"},
                                   {"sub", subject},
                                   {"jti", resources::generateRequestID()},
                                   {"iat", nowSeconds},
                                   {"exp", nowSeconds + ttlSeconds}};
  std::string input =
      base64::URLEncode(R"({"alg":"HS256","typ":"JWT"})") + "." +
      base64::URLEncode(claims.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return input + "." + sign(input);
}

bool TokenSigner::Verify(const std::string& token, int64_t nowSeconds) const {
  size_t dot = token.rfind('.');
  if (dot == std::string::npos) return false;
  std::string want = sign(token.substr(0, dot));
  std::string got = token.substr(dot + 1);
  // The length check comes first because CRYPTO_memcmp compares a fixed count of bytes.
  if (got.size() != want.size() || CRYPTO_memcmp(got.data(), want.data(), want.size()) != 0) return false;
  base::Result<resources::Claims> claims = resources::parseJWTToken(token);
  // A token without an expiry, read as exp 0, is refused.
  if (!claims.ok() || claims.value().exp == 0) return false;
  return resources::ClaimsValidAt(claims.value(), nowSeconds);
}

}  // namespace standin
