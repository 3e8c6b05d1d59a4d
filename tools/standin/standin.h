// The stand-in cloud: the configuration API, the IAM token service and the
// plug-in repository's version list in one HTTP(S) server on 127.0.0.1, with
// faults that tests and demonstrations switch on.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

#include "base/error.h"
#include "certs.h"
#include "config_store.h"
#include "token_signer.h"

namespace standin {

struct Options {
  std::string statePath;              // keeps the configurations in this JSON file
  std::vector<std::string> clusters;  // the only known clusters; empty: any
  int64_t tokenTTLSeconds = 3600;
  int latencyMs = 0;  // added before every reply
  int fail503 = 0;    // the next API requests answered with 503
  int drop = 0;       // the next API requests whose connection is closed unanswered
  bool https = false;
  std::string caOut;  // where the CA certificate goes (PEM) over HTTPS
  std::string latestVersion = "1.0.61";
  // A release directory (scripts/release): its version.json is the version
  // list and the files SHA256SUMS names are served under /downloads/.
  std::string repoDir;
};

class Standin {
 public:
  explicit Standin(Options options);
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  // Loads the state, makes the certificates over HTTPS, binds 127.0.0.1 on a
  // port the system chooses.
  base::Err Bind();
  // Serves until Stop; call after Bind.
  void Run();
  // Ends Run, also one that another thread is only about to enter; may be
  // called from any thread, more than once.
  void Stop();
  // True while Run serves.
  bool Serving() const { return server_ && server_->is_running(); }

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" or https.
  std::string URL() const;

  // An access token ("Bearer ...") and a refresh token, as a log-in gives;
  // the access token lives ttlSeconds (negative: already expired), by default
  // the configured lifetime.
  std::pair<std::string, std::string> IssueTokens(const std::string& subject,
                                                  std::optional<int64_t> ttlSeconds = std::nullopt);

  void SetFail503(int n) { fail503_ = n; }
  void SetDrop(int n) { drop_ = n; }

 private:
  void routes();
  // Wraps an API handler with the faults and the token check.
  httplib::Server::Handler api(
      std::function<void(const httplib::Request&, httplib::Response&, const std::string&)>);
  void token(const httplib::Request& req, httplib::Response& res);
  bool knownCluster(const std::string& cluster, httplib::Response& res);
  void dropConnection(const httplib::Request& req) const;
  void versionList(httplib::Response& res) const;
  bool listed(const std::string& name) const;
  void download(const std::string& name, httplib::Response& res) const;

  Options options_;
  ConfigStore store_;
  TokenSigner signer_;
  std::shared_ptr<ServerIdentity> identity_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::atomic<bool> runEntered_{false};
  std::atomic<bool> runExited_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<int> fail503_;
  std::atomic<int> drop_;
  std::mutex tokensMu_;
  std::map<std::string, std::string> refreshTokens_;  // refresh token -> subject
};

// Seconds since the epoch.
int64_t NowSeconds();

}  // namespace standin
