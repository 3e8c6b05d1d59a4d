#include "sdk/configuration/iam_token_info.h"

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_text.h"
#include "base/strings.h"

namespace coreconfig {

namespace {

using nlohmann::json;

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> DecodeBase64URL(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = sextet(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

IAMTokenInfo NewIAMTokenInfo(std::string_view token) {
  std::vector<std::string> parts = strs::Split(token, ".");
  if (parts.size() < 3) return {};
  std::optional<std::string> payload = DecodeBase64URL(parts[1]);
  if (!payload) return {};
  std::optional<json> claims = jsontext::Parse(*payload);
  if (!claims || !claims->is_object()) return {};
  IAMTokenInfo info;
  // Every claim must have its type or the whole token counts as unreadable.
  jsonread::Fields f(*claims, "claims");
  f.Text("iam_id", info.IAMID);
  f.Text("id", info.ID);
  f.Text("realmid", info.RealmID);
  f.Text("identifier", info.Identifier);
  f.Text("given_name", info.GivenName);
  f.Text("family_name", info.FamilyName);
  f.Text("name", info.Name);
  f.Text("email", info.Email);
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
  return f.Error() ? IAMTokenInfo{} : info;
}

}  // namespace coreconfig
