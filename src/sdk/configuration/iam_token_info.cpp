#include "sdk/configuration/iam_token_info.h"

#include <nlohmann/json.hpp>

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

// Every claim must have its type or the whole token counts as unreadable.
bool take(const json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool take(const json& obj, const char* key, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

bool take(const json& obj, const char* key, int64_t& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (it->is_number_unsigned()) {
    if (it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
    out = static_cast<int64_t>(it->get<uint64_t>());
    return true;
  }
  if (!it->is_number_integer()) return false;
  out = it->get<int64_t>();
  return true;
}

bool take(const json& obj, const char* key, IAMAccountInfo& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  return take(*it, "bss", out.Bss) && take(*it, "ims", out.IMS) && take(*it, "valid", out.Valid);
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
  const json& c = *claims;
  IAMTokenInfo info;
  bool ok = take(c, "iam_id", info.IAMID) && take(c, "id", info.ID) && take(c, "realmid", info.RealmID) &&
            take(c, "identifier", info.Identifier) && take(c, "given_name", info.GivenName) &&
            take(c, "family_name", info.FamilyName) && take(c, "name", info.Name) &&
            take(c, "email", info.Email) && take(c, "account", info.Accounts) &&
            take(c, "sub", info.Subject) && take(c, "sub_type", info.SubjectType) &&
            take(c, "iss", info.Issuer) && take(c, "grant_type", info.GrantType) &&
            take(c, "scope", info.Scope) && take(c, "exp", info.Expiry) && take(c, "iat", info.IssueAt);
  return ok ? info : IAMTokenInfo{};
}

}  // namespace coreconfig
