/*
 * Writes a TokenRequest into form values; entries with the same names are replaced, and parameters
 * with no values are skipped.
 */
#include "sdk/authentication/token_request.h"

#include "base/strings.h"

namespace authentication {

void TokenRequest::SetValue(url::Values& values) const {
  values["grant_type"] = {grantType_};
  values["response_type"] = {strs::Join(responseTypes_, ",")};
  for (const auto& [name, list] : params_) {
    if (!list.empty()) values[name] = {list.back()};
  }
}

}  // namespace authentication
