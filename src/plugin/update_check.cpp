#include "plugin/update_check.h"

#include <charconv>
#include <climits>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/build_settings.h"
#include "base/clock_range.h"
#include "base/inert.h"
#include "base/json_read.h"
#include "base/numbers.h"
#include "base/rfc3339.h"
#include "base/strings.h"
#include "platform/local_time.h"
#include "plugin/i18n/i18n.h"
#include "plugin/settings/settings.h"
#include "plugin/version.h"
#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/plugin/plugin_settings.h"
#include "sdk/rest/client.h"
#include "sdk/rest/request.h"
#include "sdk/rest/shown_url.h"
#include "sdk/rest/system_transport.h"
#include "sdk/terminal/colors.h"
#include "sdk/trace/trace.h"

namespace plugin {

namespace {

using Clock = std::chrono::system_clock;

constexpr int64_t kCacheValiditySeconds = 21600;
constexpr int64_t kMessageIntervalSeconds = 21600;
constexpr std::chrono::seconds kRepositoryDeadline{3};

// One entry of the repository's version list.
struct listedVersion {
  std::string version;
  std::string updated;
};

// An array of objects whose "version" and "updated" are texts when present.
base::Err decodeVersionList(const nlohmann::json& j, std::vector<listedVersion>& out) {
  if (!j.is_array()) return jsonread::WrongType(j, "the version list");
  out.clear();
  for (const nlohmann::json& item : j) {
    listedVersion v;
    base::Err err = jsonread::ReadRecord(item, "a version list entry", [&v](jsonread::Fields& f) {
      f.Text("version", v.version);
      f.Text("updated", v.updated);
    });
    if (err) return err;
    out.push_back(std::move(v));
  }
  return {};
}

// The list as the trace shows it; each text from the reply inert and on
// the one line.
std::string versionsAsTraced(const std::vector<listedVersion>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ' ';
    out += '{' + inert::OneLine(list[i].version) + ' ' + inert::OneLine(list[i].updated) + '}';
  }
  return out + ']';
}

std::string dotted(const VersionType& v) {
  return fmt::format("{}.{}.{}", v.Major, v.Minor, v.Build);
}

bool lower(const VersionType& a, const VersionType& b) {
  if (a.Major != b.Major) return a.Major < b.Major;
  if (a.Minor != b.Minor) return a.Minor < b.Minor;
  return a.Build < b.Build;
}

Clock::time_point now(const UpdateCheckEnv& env) {
  return env.Now ? env.Now() : Clock::now();
}

// Whole seconds from then to now, the fraction dropped; negative when then
// lies in the future. Exact for a stored time far beyond the clock's range
// too, so that the trace shows the age the file really holds.
int64_t elapsedSeconds(const rfc3339::Exact& then, Clock::time_point at) {
  return clockrange::WholeSecondsSince(then.seconds, then.fraction, at);
}

std::string setting(PluginContext& ctx, const std::string& key) {
  return pluginsettings::Lookup(key, "", ctx.PluginConfig());
}

// A whole decimal number with an optional sign that fits an int.
int wholeNumberOrZero(std::string_view s) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return 0;
  }
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return 0;
  return v;
}

// The repository's latest version, or nothing when the call, the reply or
// its last version is unusable.
std::optional<std::pair<std::string, VersionType>> askRepository(PluginContext& ctx, const std::string& url,
                                                                 const UpdateCheckEnv& env) {
  rest::RoundTripOptions options;
  options.Deadline = kRepositoryDeadline;
  options.FollowRedirects = true;
  // The repository is trusted by the same rule as every other HTTPS request
  // of the run: the ca-bundle setting, else the system's.
  std::shared_ptr<rest::Transport> transport = env.Transport;
  if (!transport) {
    rest::SystemTransportOptions trust;
    trust.CABundle = pluginsettings::CABundle(ctx.PluginConfig());
    transport = rest::NewSystemTransport(std::move(trust));
  }
  rest::Client client(std::move(transport), {}, options);
  rest::Request request = rest::GetRequest(url);
  std::vector<listedVersion> list;
  auto [resp, err] = client.Do(request, rest::Destination::Decoder([&list](const nlohmann::json& j) {
                                 return decodeVersionList(j, list);
                               }));
  if (err) return std::nullopt;
  if (!trace::TraceLogger().Discards())
    trace::TraceLogger().Printf("located sv versions: %s", versionsAsTraced(list));
  if (list.empty()) return std::nullopt;
  base::Result<VersionType> v = getVersion(list.back().version);
  if (!v.ok()) return std::nullopt;
  return std::make_pair(list.back().version, v.value());
}

}  // namespace

base::Result<VersionType> getVersion(std::string_view text) {
  std::vector<std::string> parts = strs::Split(text, ".");
  if (parts.size() != 3) return base::NewError("could not parse version string");
  return VersionType{wholeNumberOrZero(parts[0]), wholeNumberOrZero(parts[1]), wholeNumberOrZero(parts[2])};
}

std::string pluginListURL(PluginContext& ctx, bool staging) {
  std::string url = pluginsettings::Lookup("plugin-repo-url", std::string(buildsettings::PluginRepoURL()),
                                           ctx.PluginConfig());
  if (!staging) return url;
  std::string_view prod = buildsettings::ProdRepoPrefix();
  size_t at = prod.empty() ? std::string::npos : url.find(prod);
  if (at != std::string::npos) url.replace(at, prod.size(), buildsettings::StageRepoPrefix());
  return url;
}

VersionType getLatestPluginVersion(PluginContext& ctx, bool staging, const UpdateCheckEnv& env) {
  const std::string versionKey = staging ? "latest-stage-version" : "latest-prod-version";
  const std::string checkedKey = versionKey + "-checked";
  const std::string informedKey = versionKey + "-informed";
  const char* label = staging ? "stage" : "prod";
  const std::string url = pluginListURL(ctx, staging);

  VersionType result;
  std::string cached = setting(ctx, versionKey);
  std::string checked = setting(ctx, checkedKey);
  bool fromCache = false;
  if (!cached.empty() && !checked.empty()) {
    trace::TraceLogger().Printf("Located cached latest version: %s @ %s", inert::OneLine(cached),
                                inert::OneLine(checked));
    if (std::optional<rfc3339::Exact> then = rfc3339::ParseExact(checked)) {
      int64_t elapsed = elapsedSeconds(*then, now(env));
      trace::TraceLogger().Printf("Last cache check %s.  Threshold is %s", std::to_string(elapsed),
                                  std::to_string(kCacheValiditySeconds));
      if (elapsed < kCacheValiditySeconds) {
        trace::TraceLogger().Printf("Cache is still valid, returning value: %s", inert::OneLine(cached));
        base::Result<VersionType> v = getVersion(cached);
        if (v.ok()) {
          result = v.value();
          fromCache = true;
        }
      }
    }
  }

  if (!fromCache) {
    trace::TraceLogger().Printf("calling plugin list endpoint: %s", inert::OneLine(rest::DisplayURL(url)));
    std::optional<std::pair<std::string, VersionType>> latest = askRepository(ctx, url, env);
    if (latest) {
      result = latest->second;
      pluginconfig::PluginConfig& config = ctx.PluginConfig();
      // Failures to save are ignored: the next run simply asks again.
      (void)config.Set(versionKey, latest->first);
      (void)config.Set(checkedKey, platform::FormatLocalTime(now(env)));
      (void)config.Set(informedKey, "");
    }
  }

  trace::TraceLogger().Printf("latest %s version is %s", label, dotted(result));
  return result;
}

bool MessagePrintedRecently(PluginContext& ctx, int kind, const UpdateCheckEnv& env) {
  const std::string key =
      kind == kStageVersionMessage ? "latest-stage-version-informed" : "latest-prod-version-informed";
  Clock::time_point at = now(env);
  std::string shown = setting(ctx, key);
  if (!shown.empty()) {
    std::optional<rfc3339::Exact> then = rfc3339::ParseExact(shown);
    if (then && elapsedSeconds(*then, at) < kMessageIntervalSeconds) return true;
  }
  (void)ctx.PluginConfig().Set(key, platform::FormatLocalTime(at));
  return false;
}

void CheckPluginVersion(PluginContext& ctx, terminal::UI& ui, const UpdateCheckEnv& env) {
  try {
    // Scripts and offline machines can turn the check off: nothing is sent
    // and nothing is written then.
    std::string enabled = pluginsettings::Lookup("update-check", "true", ctx.PluginConfig());
    if (base::ParseBool(strs::TrimSpace(enabled)) == false) return;
    bool staging = !settings::IsProd(ctx);
    VersionType own = PluginVersionType();
    VersionType latest = getLatestPluginVersion(ctx, staging, env);
    if (!lower(own, latest)) return;
    if (MessagePrintedRecently(ctx, staging ? kStageVersionMessage : kProdVersionMessage, env)) return;
    std::string command = staging ? "nimbracloud plugin update sv -r stage" : "nimbracloud plugin update sv";
    std::string message =
        i18n::Translate("Plugin version {{.Version}} is now available. To update run: {{.Command}}",
                        {{"Version", terminal::EntityNameColor(dotted(latest))},
                         {"Command", terminal::CommandColor(command)}});
    ui.Say(fmt::format("\n{}\n", message));
  } catch (const base::Stop&) {
    // A settings file that cannot be loaded (or an invalid own version)
    // stops the run as it would anywhere else.
    throw;
  } catch (...) {
    // Never fail the command for the sake of an update notice.
  }
}

}  // namespace plugin
