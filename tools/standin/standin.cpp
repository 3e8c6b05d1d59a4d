#include "standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/build_settings.h"
#include "base/json_text.h"
#include "base/strings.h"
#include "platform/files.h"
#include "plugin/resources/endpoint.h"

namespace standin {
namespace {

constexpr const char* kJSON = "application/json";
constexpr size_t kMaxRefreshTokens = 10000;
// Read limits: 1 MiB for version.json and SHA256SUMS, 256 MiB for a served download.
constexpr size_t kMaxRepoFile = 1 << 20;
constexpr size_t kMaxDownload = 256 << 20;
// The capture group is the service type; api() passes req.matches[1] to every configuration
// handler as its type argument.
constexpr const char* kAPIPrefix = R"(/global/v2/scrutor/(logging|monitoring)/)";

// Compact output without ASCII escaping; invalid UTF-8 is replaced instead of making dump throw.
std::string dump(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every refusal gets a fresh request ID here, so callers build the body without one.
void refuse(httplib::Response& res, Refusal r) {
  r.body.ReqID = resources::generateRequestID();
  res.status = r.status;
  res.set_content(dump(errors::ToJSON(r.body)), kJSON);
}

// The token service's error body.
void iamError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  res.status = status;
  res.set_content(dump(nlohmann::ordered_json{{"errorCode", code}, {"errorMessage", message}}), kJSON);
}

template <class T>
void reply(httplib::Response& res, const Outcome<T>& outcome) {
  // An empty value means the store refused; its status and body are sent as they are.
  if (!outcome.value) return refuse(res, outcome.refusal);
  res.status = 200;
  res.set_content(dump(model::ToJSON(*outcome.value)), kJSON);
}

// Reads a request body into a record; false after a 400 reply.
template <class T>
bool readBody(const httplib::Request& req, httplib::Response& res, T& out) {
  base::Result<nlohmann::json> j = jsontext::ParseLenient(req.body);
  // Three failures share one 400 reply: text that does not parse, JSON that is not an object, and
  // an object the record cannot be read from.
  base::Err err = !j.ok()                  ? j.error()
                  : !j.value().is_object() ? base::NewError("the body is not a JSON object")
                                           : model::FromJSON(j.value(), out);
  if (err) refuse(res, BadRequest(err.Message()));
  return !err;
}

// Takes one from a fault counter; true when one was left.
bool take(std::atomic<int>& counter) {
  // compare_exchange_weak reloads n when another request got there first, so concurrent requests
  // each take a different unit: a counter of 2 faults exactly two requests, then stays at 0.
  int n = counter.load();
  while (n > 0) {
    if (counter.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

}  // namespace

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The fault counters start from the options; SetFail503 and SetDrop replace them later.
Standin::Standin(Options options)
    : options_(std::move(options)),
      store_(options_.statePath),
      fail503_(options_.fail503),
      drop_(options_.drop) {}

Standin::~Standin() {
  Stop();
}

std::string Standin::URL() const {
  return std::string(options_.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

base::Err Standin::Bind() {
  // The state file is loaded first, so a broken one fails Bind before anything listens.
  if (base::Err err = store_.Load()) return err;
  if (options_.https) {
    base::Result<std::shared_ptr<ServerIdentity>> id = MakeServerIdentity();
    if (!id.ok()) return id.error();
    identity_ = id.value();
    auto tls = std::make_unique<httplib::SSLServer>(identity_->cert.get(), identity_->key.get());
    if (!tls->is_valid()) return base::NewError("cannot set up TLS");
    server_ = std::move(tls);
    if (!options_.caOut.empty()) {
      if (base::Err err = platform::WriteFileAtomic(options_.caOut, identity_->caPEM)) return err;
    }
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  routes();
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return base::NewError("cannot listen on 127.0.0.1");
  return {};
}

// The server's own stop does nothing before its loop runs, so a stop that
// comes early is remembered, and one that comes while the loop starts waits
// for it.
void Standin::Run() {
  runEntered_ = true;
  if (server_ && !stopRequested_) server_->listen_after_bind();
  runExited_ = true;
}

void Standin::Stop() {
  stopRequested_ = true;
  if (!server_) return;
  while (runEntered_ && !runExited_ && !server_->is_running()) std::this_thread::yield();
  server_->stop();
}

std::pair<std::string, std::string> Standin::IssueTokens(const std::string& subject,
                                                         std::optional<int64_t> ttlSeconds) {
  std::string access =
      "Bearer " + signer_.Issue(subject, NowSeconds(), ttlSeconds.value_or(options_.tokenTTLSeconds));
  std::string refresh = resources::generateRequestID();
  std::lock_guard lock(tokensMu_);
  // Log-ins without end must not grow the table without end: past the cap an
  // arbitrary live refresh token is forgotten.
  if (refreshTokens_.size() >= kMaxRefreshTokens) refreshTokens_.erase(refreshTokens_.begin());
  refreshTokens_[refresh] = subject;
  return {access, refresh};
}

void Standin::dropConnection(const httplib::Request& req) const {
  // The server does not hand its handlers the socket: find it by its ends
  // and shut it down, so the client reads the end of the stream and nothing
  // else.
  int remotePort = std::atoi(req.get_header_value("REMOTE_PORT").c_str());
  // Each descriptor is tested as a socket whose local port is the server's and whose peer port is
  // the client's; descriptors that are not such sockets fail getsockname and are skipped.
  // shutdown, not close, leaves the descriptor owned by the server.
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
        ntohs(local.sin_port) != port_) {
      continue;
    }
    len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
        ntohs(peer.sin_port) != remotePort) {
      continue;
    }
    shutdown(fd, SHUT_RDWR);
  }
}

httplib::Server::Handler Standin::api(
    std::function<void(const httplib::Request&, httplib::Response&, const std::string&)> handler) {
  return [this, handler](const httplib::Request& req, httplib::Response& res) {
    // Drops are spent before 503s, and both before the token check, so a fault hits a request
    // whatever its credentials.
    if (take(drop_)) {
      dropConnection(req);
      return;
    }
    if (take(fail503_)) {
      res.status = 503;
      res.set_content("Service Unavailable\n", "text/plain");
      return;
    }
    std::string auth = req.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    // The scheme matches in any case; a header of just "Bearer " or shorter is refused before
    // Verify sees an empty token.
    if (auth.size() <= scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), auth.begin(),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    }) ||
        !signer_.Verify(auth.substr(scheme.size()), NowSeconds())) {
      Refusal r;
      r.status = 401;
      r.body.ID = "E0401";
      r.body.Err = "The access token is missing, invalid or expired.";
      r.body.Type = "Authentication";
      r.body.RecoveryCLI = "Log in again with 'nimbracloud login' and try again.";
      return refuse(res, r);
    }
    handler(req, res, req.matches[1].str());
  };
}

bool Standin::knownCluster(const std::string& cluster, httplib::Response& res) {
  const auto& known = options_.clusters;
  // No configured clusters accepts every name, and an empty name passes here too, so the store
  // decides on it.
  if (known.empty() || cluster.empty() || std::find(known.begin(), known.end(), cluster) != known.end()) {
    return true;
  }
  Refusal r;
  r.status = 404;
  r.body.ID = "E0406";
  r.body.Err = "The cluster '" + cluster + "' could not be found.";
  r.body.Type = "NotFound";
  r.body.RecoveryCLI = "Check the cluster's name or ID and try again.";
  refuse(res, r);
  return false;
}

void Standin::routes() {
  httplib::Server& s = *server_;
  // Requests are small; a larger body is refused before it is read.
  s.set_payload_max_length(1 << 20);
  // A reply goes out in several writes (over TLS, one record each); without
  // this, the second waits for the client's delayed acknowledgement, some
  // 40 ms per request, as no production server would make it wait.
  s.set_tcp_nodelay(true);
  s.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    // Runs before routing for every request, token and download routes included, and sleeps in the
    // worker thread that serves it.
    if (options_.latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.latencyMs));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Unknown paths and methods get an error body too; replies that have one keep it.
  s.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // A non-empty body means a handler already wrote its reply, such as a refusal or a 503.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Refusal r;
        r.status = res.status;
        // The ID follows the status: 405 gives "E0405".
        r.body.ID = "E0" + std::to_string(res.status);
        r.body.Err = res.status == 404 ? "No such operation." : "The request was refused.";
        r.body.Type = res.status == 404 ? "NotFound" : "BadRequest";
        refuse(res, r);
        return httplib::Server::HandlerResponse::Handled;
      }));

  const std::string p = kAPIPrefix;
  // Every POST route reads its body first, and the cluster is checked only after the body parsed;
  // either failure has already replied.
  s.Post(p + "createConfig", api([this](const auto& req, auto& res, const std::string& type) {
           model::ConfigBody body;
           if (readBody(req, res, body) && knownCluster(body.Cluster, res))
             reply(res, store_.Create(type, body));
         }));
  s.Get(p + "getConfigs", api([this](const auto& req, auto& res, const std::string& type) {
          // A missing query parameter reads as an empty string.
          std::string cluster = req.get_param_value("cluster");
          if (knownCluster(cluster, res)) reply(res, store_.List(type, cluster));
        }));
  s.Get(p + "getConfig", api([this](const auto& req, auto& res, const std::string& type) {
          std::string cluster = req.get_param_value("cluster");
          if (knownCluster(cluster, res))
            reply(res, store_.Show(type, cluster, req.get_param_value("instance")));
        }));
  s.Post(p + "removeConfig", api([this](const auto& req, auto& res, const std::string& type) {
           model::DeleteConfig body;
           if (readBody(req, res, body) && knownCluster(body.Cluster, res))
             reply(res, store_.Remove(type, body));
         }));
  s.Post(p + "modifyConfig", api([this](const auto& req, auto& res, const std::string& type) {
           model::ModifyBody body;
           if (readBody(req, res, body) && knownCluster(body.Cluster, res))
             reply(res, store_.Modify(type, body));
         }));
  s.Post(p + "discoverAgent", api([this](const auto& req, auto& res, const std::string& type) {
           model::DeleteConfig body;
           if (readBody(req, res, body) && knownCluster(body.Cluster, res))
             reply(res, store_.Discover(type, body));
         }));

  // Not wrapped by api(): the token route sees no faults and needs no bearer token.
  s.Post("/identity/token", [this](const httplib::Request& req, httplib::Response& res) { token(req, res); });

  s.Get("/vq/list/scrutor-service", [this](const httplib::Request&, httplib::Response& res) {
    // Without a repository a fixed two-entry list is served, options_.latestVersion last.
    if (!options_.repoDir.empty()) return versionList(res);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    list.push_back({{"version", "1.0.60"}, {"updated", "2024-03-01T09:00:00Z"}});
    list.push_back({{"version", options_.latestVersion}, {"updated", "2024-06-01T09:00:00Z"}});
    res.set_content(dump(list), kJSON);
  });
  // [^/]+ keeps a slash out of the name, and download serves it only when SHA256SUMS lists it.
  s.Get(R"(/downloads/([^/]+))",
        [this](const httplib::Request& req, httplib::Response& res) { download(req.matches[1], res); });
}

// The release's entry, read at every request so that a new release shows at
// once: one object becomes a list of one, a list is served as it stands.
void Standin::versionList(httplib::Response& res) const {
  base::Result<std::string> text = platform::ReadFile(options_.repoDir + "/version.json", kMaxRepoFile);
  base::Result<nlohmann::json> j = text.ok() ? jsontext::ParseLenient(text.value()) : text.error();
  // Parsed again in order, now that its nesting is known to be bounded, so
  // the fields keep the file's order; served only as it stands.
  nlohmann::ordered_json entry;
  if (j.ok()) entry = nlohmann::ordered_json::parse(text.value(), nullptr, /*allow_exceptions=*/false);
  if (!j.ok() || entry.is_discarded()) {
    res.status = 500;
    res.set_content("version.json: " + (j.ok() ? std::string("not valid JSON") : j.error().Message()) + "\n",
                    "text/plain");
    return;
  }
  // An object is wrapped as a one-element list; an array or any other JSON value is served as
  // read.
  res.set_content(dump(entry.is_object() ? nlohmann::ordered_json::array({entry}) : entry), kJSON);
}

// Only a file that the release's SHA256SUMS lists, by its plain name.
bool Standin::listed(const std::string& name) const {
  if (options_.repoDir.empty()) return false;
  base::Result<std::string> sums = platform::ReadFile(options_.repoDir + "/SHA256SUMS", kMaxRepoFile);
  if (!sums.ok()) return false;
  for (const std::string& line : strs::Split(sums.value(), "\n")) {
    // Lines are "digest  name" with two spaces; the rest after them must equal the name exactly,
    // so "abc  x.tar" matches only "x.tar".
    size_t sep = line.find("  ");
    if (sep != std::string::npos && line.substr(sep + 2) == name) return true;
  }
  return false;
}

void Standin::download(const std::string& name, httplib::Response& res) const {
  if (listed(name)) {
    base::Result<std::string> file = platform::ReadFile(options_.repoDir + "/" + name, kMaxDownload);
    if (file.ok()) return res.set_content(file.value(), "application/octet-stream");
  }
  res.status = 404;
  res.set_content("no such file\n", "text/plain");
}

void Standin::token(const httplib::Request& req, httplib::Response& res) {
  std::string client =
      std::string(buildsettings::IAMClientID()) + ":" + std::string(buildsettings::IAMClientSecret());
  // The client must send HTTP Basic with the build's client ID and secret; the header is compared
  // as a whole string.
  if (req.get_header_value("Authorization") != "Basic " + base64::StdEncode(client)) {
    return iamError(res, 401, "VQNIM0401E", "The client credentials are not valid");
  }
  std::string grant = req.get_param_value("grant_type");
  std::string subject;
  if (grant == "refresh_token") {
    // The lock is held only in this block: IssueTokens below takes tokensMu_ itself, so calling it
    // inside would deadlock on the non-recursive mutex.
    std::lock_guard lock(tokensMu_);
    auto it = refreshTokens_.find(req.get_param_value("refresh_token"));
    if (it == refreshTokens_.end())
      return iamError(res, 400, "VQNIM0407E", "Provided refresh token is invalid");
    subject = it->second;
    // A refresh token works once; the used one is erased before a new pair is issued.
    refreshTokens_.erase(it);
  } else if (grant == "password") {
    subject = req.get_param_value("username");
    // Any non-empty user name and password are accepted; the name becomes the token's subject.
    if (subject.empty() || req.get_param_value("password").empty()) {
      return iamError(res, 400, "VQNIM0402E", "A user name and a password are required");
    }
  } else {
    return iamError(res, 400, "VQNIM0403E", "Unsupported grant type: " + grant);
  }
  auto [access, refresh] = IssueTokens(subject);
  int64_t now = NowSeconds();
  // expires_in is the configured lifetime and expiration adds it to now, both in seconds.
  nlohmann::ordered_json body = {{"access_token", access.substr(7)},
                                 {"refresh_token", refresh},
                                 {"token_type", "Bearer"},
                                 {"expires_in", options_.tokenTTLSeconds},
                                 {"expiration", now + options_.tokenTTLSeconds},
                                 {"scope", "openid"}};
  res.set_content(dump(body), kJSON);
}

}  // namespace standin
