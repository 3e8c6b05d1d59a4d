// The claims inside an IAM access token, read without checking its
// signature: only for showing who is logged in, never for trusting it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coreconfig {

struct IAMAccountInfo {
  std::string Bss;
  std::string IMS;
  bool Valid = false;
};

struct IAMTokenInfo {
  std::string IAMID;        // iam_id
  std::string ID;           // id
  std::string RealmID;      // realmid
  std::string Identifier;   // identifier
  std::string GivenName;    // given_name
  std::string FamilyName;   // family_name
  std::string Name;         // name
  std::string Email;        // email
  IAMAccountInfo Accounts;  // account
  std::string Subject;      // sub
  std::string SubjectType;  // sub_type
  std::string Issuer;       // iss
  std::string GrantType;    // grant_type
  std::string Scope;        // scope
  int64_t Expiry = 0;       // exp, seconds since 1970-01-01 UTC
  int64_t IssueAt = 0;      // iat
};

// The claims of a token ("Bearer <header>.<payload>.<signature>" or the bare
// token). Anything that cannot be read yields empty claims.
IAMTokenInfo NewIAMTokenInfo(std::string_view token);

}  // namespace coreconfig
