/*
 * Backs cfconfig::ReadWriter with a RecordStore of cfData: encode writes every field in a fixed
 * key order, and decode takes values only from a file that declares kConfigVersion. Each getter
 * goes through read(), which copies one field out of the store, and each setter passes WriteRecord
 * a lambda that changes only its own fields. IsLoggedIn and UserEmail are not stored but derived
 * from the stored access token on each call.
 */
#include "sdk/configuration/cf_config.h"

#include "base/json_read.h"
#include "sdk/configuration/iam_token_info.h"
#include "sdk/configuration/record_store.h"

namespace cfconfig {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

struct cfData {
  // A new record starts at the current version, so a file first written through this store is one
  // decode will read back.
  int64_t ConfigVersion = kConfigVersion;
  std::string Target;
  std::string APIVersion;
  std::string AuthorizationEndpoint;
  std::string DopplerEndPoint;
  std::string UaaEndpoint;
  std::string RoutingAPIEndpoint;
  std::string AccessToken;
  std::string RefreshToken;
  bool SSLDisabled = false;
  std::string Trace;
  std::string ColorEnabled;
  std::string Locale;
};

// ordered_json keeps insertion order, so the file's keys come out in this order on every write.
ordered_json encode(const cfData& d) {
  ordered_json j = ordered_json::object();
  j["ConfigVersion"] = d.ConfigVersion;
  j["Target"] = d.Target;
  j["APIVersion"] = d.APIVersion;
  j["AuthorizationEndpoint"] = d.AuthorizationEndpoint;
  j["DopplerEndPoint"] = d.DopplerEndPoint;
  j["UaaEndpoint"] = d.UaaEndpoint;
  j["RoutingAPIEndpoint"] = d.RoutingAPIEndpoint;
  j["AccessToken"] = d.AccessToken;
  j["RefreshToken"] = d.RefreshToken;
  j["SSLDisabled"] = d.SSLDisabled;
  j["Trace"] = d.Trace;
  j["ColorEnabled"] = d.ColorEnabled;
  j["Locale"] = d.Locale;
  return j;
}

// A file of another version is kept as it is but contributes no values.
base::Err decode(const json& obj, cfData& d) {
  // A first reader just for the version: a missing or unreadable version ends decoding with no
  // error and no values.
  jsonread::Fields version(obj, "the CF configuration");
  int64_t configVersion = 0;
  if (!version.Int64("ConfigVersion", configVersion)) return {};
  // The file's version is stored before the check, so a later write keeps that version rather than
  // stamping the current one.
  d.ConfigVersion = configVersion;
  if (d.ConfigVersion != kConfigVersion) return {};
  jsonread::Fields f(obj, "the CF configuration", {.collectAll = true});
  f.Text("Target", d.Target);
  f.Text("APIVersion", d.APIVersion);
  f.Text("AuthorizationEndpoint", d.AuthorizationEndpoint);
  f.Text("DopplerEndPoint", d.DopplerEndPoint);
  f.Text("UaaEndpoint", d.UaaEndpoint);
  f.Text("RoutingAPIEndpoint", d.RoutingAPIEndpoint);
  f.Text("AccessToken", d.AccessToken);
  f.Text("RefreshToken", d.RefreshToken);
  f.Text("Trace", d.Trace);
  f.Text("ColorEnabled", d.ColorEnabled);
  f.Text("Locale", d.Locale);
  f.Bool("SSLDisabled", d.SSLDisabled);
  return f.Error();
}

// No lock and the usual waits; only the configuration home is checked for
// links to another user's files.
sharedfile::Policy policyFor(const std::string& home) {
  sharedfile::Policy policy;
  policy.home = home;
  return policy;
}

class cfConfig : public ReadWriter {
 public:
  cfConfig(const std::string& path, ErrorHandler handler, const std::string& home)
      : store_(path, std::move(handler), encode, decode, policyFor(home)) {}

  // The interface's API endpoint is the file's Target key.
  std::string APIEndpoint() override { return read(&cfData::Target); }
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }
  std::string APIVersion() override { return read(&cfData::APIVersion); }
  std::string AuthenticationEndpoint() override { return read(&cfData::AuthorizationEndpoint); }
  std::string UAAEndpoint() override { return read(&cfData::UaaEndpoint); }
  std::string AccessToken() override { return read(&cfData::AccessToken); }
  std::string RefreshToken() override { return read(&cfData::RefreshToken); }
  bool IsLoggedIn() override { return !AccessToken().empty(); }
  // Nothing is cached: the access token is read and its claims parsed again on every call.
  std::string UserEmail() override { return coreconfig::NewIAMTokenInfo(AccessToken()).Email; }
  bool IsSSLDisabled() override { return read(&cfData::SSLDisabled); }
  std::string Trace() override { return read(&cfData::Trace); }
  std::string ColorEnabled() override { return read(&cfData::ColorEnabled); }
  std::string Locale() override { return read(&cfData::Locale); }

  void SetSSLDisabled(bool disabled) override {
    store_.WriteRecord([&](cfData& d) { d.SSLDisabled = disabled; });
  }
  void SetTrace(const std::string& trace) override {
    store_.WriteRecord([&](cfData& d) { d.Trace = trace; });
  }
  void SetColorEnabled(const std::string& enabled) override {
    store_.WriteRecord([&](cfData& d) { d.ColorEnabled = enabled; });
  }
  void SetLocale(const std::string& locale) override {
    store_.WriteRecord([&](cfData& d) { d.Locale = locale; });
  }
  // Tokens, the SSL setting, trace, colour and locale are left as they are.
  void UnsetAPI() override {
    store_.WriteRecord([](cfData& d) {
      d.Target.clear();
      d.APIVersion.clear();
      d.AuthorizationEndpoint.clear();
      d.DopplerEndPoint.clear();
      d.UaaEndpoint.clear();
      d.RoutingAPIEndpoint.clear();
    });
  }

 private:
  // Copies one member out inside the store's Read, so callers never hold a reference into the
  // record.
  template <class T>
  T read(T cfData::*field) {
    return store_.Read([&](const cfData& d) { return d.*field; });
  }

  recordstore::RecordStore<cfData> store_;
};

}  // namespace

std::shared_ptr<ReadWriter> NewCFConfig(const std::string& path, ErrorHandler handler,
                                        const std::string& home) {
  return std::make_shared<cfConfig>(path, std::move(handler), home);
}

}  // namespace cfconfig
