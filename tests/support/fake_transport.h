// A strict scripted transport for unit tests of the layers above the REST
// client: each scripted reply answers one request, a request nothing was
// scripted for is an error (and fails the test), and a reply left unused
// when the fake is destroyed fails the test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "sdk/rest/transport.h"

namespace testsupport {

class FakeTransport : public rest::Transport {
 public:
  ~FakeTransport() override {
    for (const auto& s : stubs_) {
      if (!s.used) ADD_FAILURE() << "scripted reply never asked for: " << s.method << " " << s.url;
    }
  }

  // A reply for the next request with this method and full URL.
  FakeTransport& Reply(std::string method, std::string url, rest::Response response) {
    stubs_.push_back({std::move(method), std::move(url), std::move(response), {}, false});
    return *this;
  }
  FakeTransport& Reply(std::string method, std::string url, int status, std::string body,
                       std::string contentType = "application/json") {
    rest::Response r;
    r.StatusCode = status;
    r.Proto = "HTTP/1.1";
    r.Status = std::to_string(status);
    if (!contentType.empty()) r.header["Content-Type"] = {contentType};
    r.Body = std::move(body);
    return Reply(std::move(method), std::move(url), std::move(r));
  }
  // A sending failure for the next request with this method and URL.
  FakeTransport& Fail(std::string method, std::string url, base::Err err) {
    stubs_.push_back({std::move(method), std::move(url), {}, std::move(err), false});
    return *this;
  }

  base::Result<rest::Response> RoundTrip(const rest::HTTPRequest& request,
                                         const rest::RoundTripOptions& options) override {
    requests.push_back(request);
    optionsSeen.push_back(options);
    for (auto& s : stubs_) {
      if (s.used || s.method != request.Method || s.url != request.URL) continue;
      s.used = true;
      if (s.err) return s.err;
      return s.response;
    }
    ADD_FAILURE() << "unexpected request: " << request.Method << " " << request.URL;
    return base::NewError(fmt::format("no scripted reply for {} {}", request.Method, request.URL));
  }

  std::vector<rest::HTTPRequest> requests;
  std::vector<rest::RoundTripOptions> optionsSeen;

 private:
  struct stub {
    std::string method;
    std::string url;
    rest::Response response;
    base::Err err;
    bool used;
  };
  std::deque<stub> stubs_;
};

}  // namespace testsupport
