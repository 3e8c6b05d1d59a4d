// A loopback stand-in for the cluster service's configuration API: it writes
// down every request it receives and answers from a script, by path. It is
// the token service too: a refresh gets the canary tokens of secret_scan.h.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback.h"
#include "support/secret_scan.h"

namespace e2e {

struct SeenRequest {
  std::string method;
  std::string target;  // the path with its query, as sent
  httplib::Headers headers;
  std::string body;

  // The first value of a header, or empty when it was not sent.
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool Has(const std::string& name) const { return headers.count(name) != 0; }
  // "METHOD target body", the form the tests compare.
  std::string Line() const { return method + " " + target + (body.empty() ? "" : " " + body); }
};

struct Reply {
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  // Replace every %REQUEST% in the body with the request as received (its
  // line, headers and body; JSON-escaped in a JSON reply), the way careless
  // servers and proxies quote a request back in their error pages.
  bool echo = false;
};

inline std::string Echo(const httplib::Request& req, bool json) {
  std::string text = req.method + " " + req.target + "\n";
  for (const auto& [name, value] : req.headers) text += name + ": " + value + "\n";
  text += "\n" + req.body;
  if (!json) return text;
  std::string quoted = nlohmann::json(text).dump();
  return quoted.substr(1, quoted.size() - 2);
}

class FakeConfigAPI {
 public:
  FakeConfigAPI() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Reply reply;
      {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back({req.method, req.target, req.headers, req.body});
        auto it = replies_.find(req.path);
        if (it != replies_.end()) {
          reply = it->second;
        } else if (otherwise_) {
          reply = *otherwise_;
        }
      }
      if (reply.echo) {
        const std::string echoed = Echo(req, reply.contentType == "application/json");
        for (size_t at = reply.body.find("%REQUEST%"); at != std::string::npos;
             at = reply.body.find("%REQUEST%", at + echoed.size())) {
          reply.body.replace(at, 9, echoed);
        }
      }
      res.status = reply.status;
      res.set_content(reply.body, reply.contentType.c_str());
    };
    server_.server().Get(".*", handle);
    server_.server().Post(".*", handle);
    Answer("/identity/token", {200, testsupport::canary::TokenReply()});
    server_.Start();
  }

  std::string URL() const { return server_.URL(); }

  // The reply to every request for this path (without query).
  void Answer(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_[path] = std::move(reply);
  }
  // The reply to every request for a path without an answer of its own.
  void AnswerOtherwise(Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    otherwise_ = std::move(reply);
  }
  std::vector<SeenRequest> Seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const SeenRequest& r : Seen()) out.push_back(r.Line());
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<SeenRequest> seen_;
  std::map<std::string, Reply> replies_;
  std::optional<Reply> otherwise_;
  testsupport::LoopbackServer server_;
};

}  // namespace e2e
