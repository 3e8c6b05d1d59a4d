// A loopback stand-in for the cluster service's configuration API: it writes
// down every request it receives and answers from a script, by path.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback.h"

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
};

class FakeConfigAPI {
 public:
  FakeConfigAPI() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Reply reply;
      {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back({req.method, req.target, req.headers, req.body});
        auto it = replies_.find(req.path);
        if (it != replies_.end()) reply = it->second;
      }
      res.status = reply.status;
      res.set_content(reply.body, reply.contentType.c_str());
    };
    server_.server().Get(".*", handle);
    server_.server().Post(".*", handle);
    server_.Start();
  }

  std::string URL() const { return server_.URL(); }

  // The reply to every request for this path (without query).
  void Answer(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_[path] = std::move(reply);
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
  testsupport::LoopbackServer server_;
};

}  // namespace e2e
