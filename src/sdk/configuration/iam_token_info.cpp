/*
 * Decodes an IAM access token's payload claims into IAMTokenInfo through jwt::ReadClaims. Strict
 * claim types are used, and any failure gives an all-empty result.
 */
#include "sdk/configuration/iam_token_info.h"

#include "base/jwt.h"

namespace coreconfig {

IAMTokenInfo NewIAMTokenInfo(std::string_view token) {
  // Every claim must have its type or the whole token counts as unreadable;
  // the header is not looked at.
  static constexpr jwt::Rules kRules{.strictClaimTypes = true};
  IAMTokenInfo info;
  // The callback binds each claim name to its field; a claim the token lacks leaves that field at
  // its default.
  base::Result<bool> read = jwt::ReadClaims(token, kRules, [&info](jsonread::Fields& f) {
    f.Text("iam_id", info.IAMID);
    f.Text("id", info.ID);
    f.Text("realmid", info.RealmID);
    f.Text("identifier", info.Identifier);
    f.Text("given_name", info.GivenName);
    f.Text("family_name", info.FamilyName);
    f.Text("name", info.Name);
    f.Text("email", info.Email);
    // The account claim is a nested object, read into its own fields.
    f.Record("account", [&info](jsonread::Fields& account) {
      account.Text("bss", info.Accounts.Bss);
      account.Text("ims", info.Accounts.IMS);
      account.Bool("valid", info.Accounts.Valid);
    });
    f.Text("sub", info.Subject);
    f.Text("sub_type", info.SubjectType);
    f.Text("iss", info.Issuer);
    f.Text("grant_type", info.GrantType);
    f.Text("scope", info.Scope);
    f.Int64("exp", info.Expiry);
    f.Int64("iat", info.IssueAt);
  });
  // A failed read, or one that reports false, discards every claim read so far, so callers never
  // see partial claims.
  return read.ok() && read.value() ? info : IAMTokenInfo{};
}

}  // namespace coreconfig
