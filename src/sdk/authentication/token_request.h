// A request to a token service: the grant type, the form parameters and the
// token kinds asked for.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/url.h"

namespace authentication {

using GrantType = std::string;
using ResponseType = std::string;

class TokenRequest;
using TokenOption = std::function<void(TokenRequest&)>;

class TokenRequest {
 public:
  explicit TokenRequest(GrantType grantType) : grantType_(std::move(grantType)) {}

  const GrantType& grantType() const { return grantType_; }
  const std::vector<ResponseType>& ResponseTypes() const { return responseTypes_; }
  void SetResponseType(std::vector<ResponseType> types) { responseTypes_ = std::move(types); }
  void SetTokenParam(const std::string& name, std::string value) { params_[name] = {std::move(value)}; }
  TokenRequest& WithOption(const TokenOption& option) {
    option(*this);
    return *this;
  }
  // Writes grant_type, response_type (the kinds joined with ",") and every
  // parameter (its last value) into the form values.
  void SetValue(url::Values& values) const;

 private:
  GrantType grantType_;
  std::map<std::string, std::vector<std::string>> params_;
  std::vector<ResponseType> responseTypes_;
};

inline TokenRequest NewTokenRequest(GrantType grantType) {
  return TokenRequest(std::move(grantType));
}

}  // namespace authentication
