// An access token the way the tests need one: its claims readable, its
// signature never checked by the plug-in (the services check it).
#pragma once

#include <string>

#include "base/base64.h"

namespace testsupport {

inline std::string TokenWithClaims(const std::string& claims) {
  return base64::URLEncode(R"({"alg":"RS256","typ":"JWT"})") + "." + base64::URLEncode(claims) +
         ".c2lnbmF0dXJl";
}

}  // namespace testsupport
