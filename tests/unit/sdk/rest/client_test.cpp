// The REST client with the libcurl transport against real loopback servers.
// Its own logic, apart from the wire, is tested in client_logic_test.cpp.
#include "sdk/rest/client.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_read.h"
#include "sdk/rest/curl_transport.h"
#include "support/fault_server.h"
#include "support/library_reason.h"
#include "support/loopback.h"
#include "support/socket.h"
#include "support/test_support.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::RawServer;
using testsupport::ScopedEnv;

struct Item {
  int64_t A = 0;
};
base::Err FromJSON(const nlohmann::json& j, Item& i) {
  return jsonread::ReadRecord(j, "an item", [&i](jsonread::Fields& f) { f.Int64("a", i.A); });
}

// What the server saw of the last request, header names as they came.
struct Seen {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string Header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
      if (k == name) return v;
    }
    return "<absent>";
  }
  bool HasName(const std::string& name) const {
    for (const auto& [k, v] : headers) {
      if (k == name) return true;
    }
    return false;
  }
};

// Each test gets its own loopback server whose handlers run on the server's threads. The /echo
// routes accept five methods and store what they saw in seen under mu, which the test reads back
// through Last.
class RestClient : public ::testing::Test {
 protected:
  // Requests go to the /echo routes to be recorded, or to fixed routes whose replies show how the
  // client handles a given status or body.
  void SetUp() override {
    auto& s = server.server();
    s.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
    s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
    s.Put("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
    s.Patch("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
    s.Delete("/echo", [this](const httplib::Request& req, httplib::Response& res) { record(req, res); });
    // The inner handler captures status, body and type by value because they are locals of this
    // call and the handler outlives it. It captures s by reference, which stays valid because
    // server is a member of the fixture.
    auto fixed = [&s](const char* path, int status, std::string body, const char* type) {
      s.Get(path, [=](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, type);
      });
    };
    // Two JSON values back to back: a decoding destination reads only the first, while a stream
    // destination receives both unchanged.
    fixed("/two", 200, R"({"a":1} {"a":2})", "application/json");
    // An empty 200 lets a test tell the empty-body error apart from a decoding error.
    fixed("/empty200", 200, "", "application/json");
    // A plain-text 500 gives an error response whose message is the body text as it came.
    fixed("/500text", 500, "internal trouble", "text/plain");
    // Routes are registered before Start here; tests that add routes later (/moved, /loop) do so
    // on the running server.
    server.Start();
  }

  // Replaces seen as a whole, so Last reflects only the most recent request, and replies {"a":7}
  // so that tests can check decoding by seeing 7 in Item::A.
  void record(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mu);
    seen = Seen{req.method, req.target, req.body, {}};
    for (const auto& [k, v] : req.headers) {
      // These four entries are added by the server library to describe the connection; they were
      // never sent by the client, so they are left out of what a test compares.
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT") {
        seen.headers.emplace_back(k, v);
      }
    }
    res.set_content(R"({"a":7})", "application/json");
  }

  // Returns a copy taken under the lock, so the caller reads it without racing a handler that is
  // recording the next request.
  Seen Last() {
    std::lock_guard<std::mutex> lock(mu);
    return seen;
  }

  // Builds a fresh client with the libcurl transport and default options on every call, so a test
  // can change Options on its own copy without affecting other requests.
  rest::Client client() const { return rest::Client(rest::NewCurlTransport({})); }

  // Clears the proxy variables for the fixture's lifetime so libcurl connects to the loopback
  // server directly instead of through a proxy from the environment.
  ScopedEnv noProxy1{"http_proxy", nullptr};
  ScopedEnv noProxy2{"all_proxy", nullptr};
  ScopedEnv noProxy3{"ALL_PROXY", nullptr};
  LoopbackServer server;
  std::mutex mu;
  Seen seen;
};

// A write the transport gave up on is never sent afterwards. On loopback the
// system completes a connection whatever the server does with it, so the
// listener's backlog is filled first: the request's connection cannot
// complete before the time-out. Once the time-out is reported the backlog
// drains, and every connection that completes then is read for longer than
// the system waits before its first retries to connect: none carries a byte.
TEST(RestWire, ARequestGivenUpOnIsNeverSentAfterwards) {
  namespace sock = testsupport::sock;
  // This test has no fixture, so it clears the proxy variables itself.
  ScopedEnv noProxy1("http_proxy", nullptr);
  ScopedEnv noProxy2("all_proxy", nullptr);
  ScopedEnv noProxy3("ALL_PROXY", nullptr);
  int port = 0;
  // A backlog of one: the pre-started connections below fill it, so the transport's connection is
  // left waiting and cannot complete.
  sock::Socket listener = sock::ListenLoopback(port, 1);
  ASSERT_NE(listener, sock::kNone);
  // More than the backlog holds: the rest wait for room in it.
  std::vector<sock::Socket> connections;
  // Eight pending connections are more than a backlog of one can hold, so any connection the
  // transport starts afterwards waits for room.
  for (int i = 0; i < 8; ++i) connections.push_back(sock::StartConnectLoopback(port));

  // The request goes straight to the transport's RoundTrip, bypassing Client. Its method line,
  // Authorization header and body would all show up in received if any byte were sent late.
  rest::HTTPRequest request;
  request.Method = "POST";
  request.URL = "http://127.0.0.1:" + std::to_string(port) + "/global/v2/configs";
  request.header["Authorization"] = {"Bearer given-up-on"};
  request.Body = R"({"name":"c"})";
  request.HasBody = true;
  rest::RoundTripOptions options;
  // One second is the only limit here; the failure must come from it before the connection ever
  // completes.
  options.Timeout = std::chrono::seconds(1);
  base::Result<rest::Response> r = rest::NewCurlTransport({})->RoundTrip(request, options);
  ASSERT_FALSE(r.ok());
  const auto* failure = r.error().As<rest::TransportError>();
  ASSERT_NE(failure, nullptr) << r.error().Message();
  // The Connect stage confirms that the transport gave up before a connection was made, which is
  // the situation the rest of the test checks.
  EXPECT_EQ(failure->stage(), rest::TransportError::Stage::Connect) << r.error().Message();

  std::string received;
  std::vector<sock::Socket> accepted;
  std::vector<bool> ended;
  // Four seconds of accepting and reading is longer than the system waits before it retries a
  // connection, so a late connect-and-send would show up in this window.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < until) {
    // Waits at most 50 ms for a pending connection, so sockets that were already accepted are
    // still drained often.
    if (sock::WaitReadable(listener, 50) > 0) {
      sock::Socket s = sock::Accept(listener);
      if (s != sock::kNone) {
        accepted.push_back(s);
        ended.push_back(false);
      }
    }
    for (size_t i = 0; i < accepted.size(); ++i) {
      char buf[4096];
      // A wait of 0 polls without blocking. A read of zero or less means the peer closed or the
      // read failed, and that socket is marked ended so it is not read again.
      while (!ended[i] && sock::WaitReadable(accepted[i], 0) > 0) {
        long n = sock::Recv(accepted[i], buf, sizeof buf);
        if (n <= 0) {
          ended[i] = true;
        } else {
          received.append(buf, static_cast<size_t>(n));
        }
      }
    }
  }
  EXPECT_EQ(received, "");
  // At least two accepted connections show that connections really were queued behind the full
  // backlog; with fewer, the empty received string would prove nothing.
  EXPECT_GE(accepted.size(), 2u) << "the backlog was never full";
  for (sock::Socket s : accepted) sock::Close(s);
  for (sock::Socket s : connections) {
    // StartConnectLoopback may have returned kNone, and only real sockets are closed.
    if (s != sock::kNone) sock::Close(s);
  }
  sock::Close(listener);
}

// RawServer answers 204 to anything and keeps the raw request heads, so the test can compare the
// exact bytes of the head. Names go out canonical, Accept and Content-Type defaults come first, an
// empty value is written as "X-Empty:" with no space, and X-Twice written in two spellings becomes
// one canonical name carrying both values in the order they were added.
TEST(RestWire, HeadersGoOutCanonicalWithTheDefaults) {
  ScopedEnv noProxy("http_proxy", nullptr);
  RawServer raw("HTTP/1.1 204 No Content\r\n\r\n");
  rest::Request r = rest::GetRequest(raw.URL() + "/x?q=1");
  // Set replaces any earlier value for the name, while Add appends another value.
  r.Set("x-auth-refresh-token", "r1").Set("x-empty", "").Add("x-twice", "1").Add("X-TWICE", "2");
  auto [resp, err] = rest::Client(rest::NewCurlTransport({})).Do(r);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(resp->StatusCode, 204);
  std::vector<std::string> want = {
      "GET /x?q=1 HTTP/1.1\r\n"
      "Host: 127.0.0.1:" +
      std::to_string(raw.port()) +
      "\r\n"
      "Accept: application/json\r\n"
      "Content-Type: application/json\r\n"
      "X-Auth-Refresh-Token: r1\r\n"
      "X-Empty:\r\n"
      "X-Twice: 1\r\n"
      "X-Twice: 2\r\n"
      "\r\n"};
  EXPECT_EQ(raw.Heads(), want);
}

// The caller's Accept and X-Set replace the client's defaults. A default the caller did not set is
// still sent; it goes out as X-Default although it was given as x-default, and Header returns its
// first value, d1.
TEST_F(RestClient, CallerAndDefaultHeadersWinInOrder) {
  rest::Client c = client();
  c.DefaultHeader = {{"x-default", {"d1", "d2"}}, {"X-Set", {"default"}}, {"Accept", {"text/csv"}}};
  rest::Request r = rest::GetRequest(server.URL() + "/echo");
  r.Set("Accept", "text/plain").Set("X-Set", "mine");
  auto [resp, err] = c.Do(r);
  ASSERT_FALSE(err) << err.Message();
  Seen s = Last();
  EXPECT_EQ(s.Header("Accept"), "text/plain");
  EXPECT_EQ(s.Header("X-Set"), "mine");
  EXPECT_EQ(s.Header("X-Default"), "d1");
}

// Query values are merged with those already in the URL. Keys come out sorted and the values of
// one key keep their order, so b=1 from the URL precedes the added b=2, and the space in "x y" is
// encoded as '+'.
TEST_F(RestClient, QueryMergingOnTheWire) {
  rest::Request r = rest::GetRequest(server.URL() + "/echo?b=1&a=1");
  r.Query("b", "2").Query("c", "x y");
  auto [resp, err] = client().Do(r);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(Last().target, "/echo?a=1&b=1&b=2&c=x+y");
}

TEST_F(RestClient, FormBodyOnTheWire) {
  rest::Request r = rest::PostRequest(server.URL() + "/echo");
  // Fields are joined in sorted key order and '/' is percent-encoded. The length is 44:
  // "grant_type=refresh_token" (24) plus "&" (1) plus "refresh_token=r%2F1" (19).
  r.Field("refresh_token", "r/1").Field("grant_type", "refresh_token");
  Item item;
  auto [resp, err] = client().Do(r, rest::Destination::Into(item));
  ASSERT_FALSE(err) << err.Message();
  Seen s = Last();
  EXPECT_EQ(s.method, "POST");
  EXPECT_EQ(s.body, "grant_type=refresh_token&refresh_token=r%2F1");
  EXPECT_EQ(s.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(s.Header("Content-Length"), "44");
  EXPECT_EQ(item.A, 7);
}

// POST without a body still sends Content-Length: 0, while DELETE without a body sends no
// Content-Length at all, so Header reports "<absent>".
TEST_F(RestClient, MethodsAndBodies) {
  struct Case {
    const char* method;
    const char* body;  // null: none
    const char* length;
  };
  const Case cases[] = {{"POST", "{\"x\":1}", "7"}, {"POST", nullptr, "0"},       {"PUT", "raw", "3"},
                        {"PATCH", "p", "1"},        {"DELETE", nullptr, nullptr}, {"DELETE", "{}", "2"}};
  for (const auto& c : cases) {
    rest::Request r = rest::NewRequest(server.URL() + "/echo");
    r.Method(c.method);
    if (c.body) r.Body(std::string(c.body));
    auto [resp, err] = client().Do(r);
    ASSERT_FALSE(err) << c.method << ": " << err.Message();
    Seen s = Last();
    EXPECT_EQ(s.method, c.method);
    EXPECT_EQ(s.body, c.body ? c.body : "") << c.method;
    EXPECT_EQ(s.Header("Content-Length"), c.length ? c.length : "<absent>") << c.method;
  }
}

TEST_F(RestClient, ErrorResponseAndEmptyBodyAreTellable) {
  rest::Request r = rest::GetRequest(server.URL() + "/500text");
  auto [resp, err] = client().Do(r);
  // A non-2xx status comes back as an ErrorResponse that carries the status and the body text,
  // together with the response and its headers.
  const auto* e = err.As<rest::ErrorResponse>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->StatusCode, 500);
  EXPECT_EQ(e->Message_, "internal trouble");
  EXPECT_EQ(resp->header["Content-Type"].front(), "text/plain");
  Item item;
  rest::Request empty = rest::GetRequest(server.URL() + "/empty200");
  // An empty 200 read into a destination gives an error that matches EmptyBodyError through Is, so
  // callers can tell it apart from other failures.
  EXPECT_TRUE(client().Do(empty, rest::Destination::Into(item)).second.Is(rest::EmptyBodyError()));
}

TEST_F(RestClient, StreamDestinationGetsTheRawBody) {
  std::ostringstream out;
  rest::Request r = rest::GetRequest(server.URL() + "/two");
  // A stream destination gets the body byte for byte, so both concatenated values arrive, where
  // Into would decode only the first.
  auto [resp, err] = client().Do(r, rest::Destination::Stream(out));
  ASSERT_FALSE(err);
  EXPECT_EQ(out.str(), R"({"a":1} {"a":2})");
}

// The redirect points at a second server on another port. It is followed only when FollowRedirects
// is on and the request carries neither Authorization nor X-Auth-Refresh-Token. Otherwise the 302
// itself is returned as an ErrorResponse together with its Location header.
TEST_F(RestClient, RedirectsFollowedOnlyWithoutCredentials) {
  LoopbackServer other;
  other.server().Get("/landing", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"a":42})", "application/json");
  });
  other.Start();
  std::string target = other.URL() + "/landing";
  server.server().Get(
      "/moved", [target](const httplib::Request&, httplib::Response& res) { res.set_redirect(target, 302); });
  struct Case {
    bool follow;
    const char* credentialHeader;  // null: none
    int status;
  };
  const Case cases[] = {
      {false, nullptr, 302},
      {true, nullptr, 200},
      {true, "Authorization", 302},
      {true, "X-Auth-Refresh-Token", 302},
  };
  for (const auto& c : cases) {
    rest::Client cl = client();
    cl.Options.FollowRedirects = c.follow;
    rest::Request r = rest::GetRequest(server.URL() + "/moved");
    if (c.credentialHeader) r.Set(c.credentialHeader, "secret");
    Item item;
    auto [resp, err] = cl.Do(r, rest::Destination::Into(item));
    ASSERT_TRUE(resp.has_value());
    EXPECT_EQ(resp->StatusCode, c.status)
        << c.follow << " " << (c.credentialHeader ? c.credentialHeader : "");
    if (c.status == 302) {
      ASSERT_NE(err.As<rest::ErrorResponse>(), nullptr);
      // HeaderGet finds the header given the name in lower case, so the lookup does not depend on
      // how the name is spelled.
      EXPECT_EQ(rest::HeaderGet(resp->header, "location"), target);
    } else {
      EXPECT_FALSE(err) << err.Message();
      EXPECT_EQ(item.A, 42);
    }
  }
}

TEST_F(RestClient, TooManyRedirects) {
  std::string self = server.URL() + "/loop";
  // set_redirect with no status answers with 302 to the same URL, so following redirects never
  // ends by itself.
  server.server().Get("/loop",
                      [self](const httplib::Request&, httplib::Response& res) { res.set_redirect(self); });
  rest::Client cl = client();
  cl.Options.FollowRedirects = true;
  rest::Request r = rest::GetRequest(self);
  auto [resp, err] = cl.Do(r);
  EXPECT_FALSE(resp.has_value());
  // The client gives up after five redirects and returns no response, only the error.
  EXPECT_EQ(err.Message(), "stopped after 5 redirects");
}

TEST_F(RestClient, ProxyFromTheEnvironment) {
  testsupport::ForwardProxy proxy;
  std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.port());
  ScopedEnv viaProxy("http_proxy", proxyURL.c_str());
  // no_proxy is cleared in both cases so the loopback address is not exempted from the proxy.
  ScopedEnv noExceptions1("no_proxy", nullptr);
  ScopedEnv noExceptions2("NO_PROXY", nullptr);
  rest::Request r = rest::GetRequest(server.URL() + "/echo?q=1");
  Item item;
  auto [resp, err] = client().Do(r, rest::Destination::Into(item));
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(item.A, 7);
  // The proxy receives the request line in absolute form with the full URL, while the origin
  // server, reached through the proxy, sees only the path and query.
  EXPECT_EQ(proxy.RequestLines(), std::vector<std::string>{"GET " + server.URL() + "/echo?q=1 HTTP/1.1"});
  EXPECT_EQ(Last().target, "/echo?q=1");
}

TEST_F(RestClient, SendingFailuresComeBackWithoutResponse) {
  struct Case {
    const char* name;
    std::string url;
    std::function<void(rest::Request&)> change;
    const char* err;
  };
  // Each case fails before anything is sent: a CR LF inside a header value is refused by name, and
  // any scheme other than the client's own, including none at all or an empty URL, is reported
  // with the scheme in quotes.
  const Case cases[] = {
      {"header value with a line break", server.URL() + "/echo",
       [](rest::Request& r) { r.Set("X-Note", "a\r\nInjected: 1"); },
       "invalid header field value for \"X-Note\""},
      {"scheme", "ftp://127.0.0.1/x", nullptr, "unsupported protocol scheme \"ftp\""},
      {"no scheme", "127.0.0.1/x", nullptr, "unsupported protocol scheme \"\""},
      {"empty URL", "", nullptr, "unsupported protocol scheme \"\""},
  };
  for (const auto& c : cases) {
    rest::Request r = rest::GetRequest(c.url);
    if (c.change) c.change(r);
    auto [resp, err] = client().Do(r);
    EXPECT_FALSE(resp.has_value()) << c.name;
    EXPECT_EQ(err.Message(), c.err) << c.name;
  }
}

TEST(RestTransport, BadRepliesEndInErrors) {
  ScopedEnv noProxy("http_proxy", nullptr);
  using Stage = rest::TransportError::Stage;
  // What the error is: our own text for a head we cannot read, otherwise a
  // transport failure of a stage, whose text is the library's.
  enum class Want { None, MalformedHead, Exchange, Connect };
  struct Case {
    const char* name;
    std::string reply;
    bool response;  // a response comes back (with a read error)
    Want want;
  };
  // A reply head that cannot be parsed gets the client's own text and no response. A body cut
  // short leaves a response together with an Exchange-stage error. A folded header line is
  // accepted and its two parts are joined with one space.
  const Case cases[] = {
      {"header line without a colon", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nNoColonHere\r\n\r\n{}", false,
       Want::MalformedHead},
      {"cut mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":", true, Want::Exchange},
      {"cut chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n{\"a\":", true,
       Want::Exchange},
      {"closed before any reply", "", false, Want::Exchange},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n", false, Want::Connect},
      {"folded header", "HTTP/1.1 200 OK\r\nX-A: one\r\n two\r\nContent-Length: 7\r\n\r\n{\"a\":3}", true,
       Want::None},
  };
  for (const auto& c : cases) {
    RawServer raw(c.reply);
    rest::Client cl(rest::NewCurlTransport({}));
    rest::Request r = rest::GetRequest(raw.URL() + "/x");
    Item item;
    auto [resp, err] = cl.Do(r, rest::Destination::Into(item));
    EXPECT_EQ(resp.has_value(), c.response) << c.name;
    const auto* failure = err.As<rest::TransportError>();
    switch (c.want) {
      case Want::None:
        EXPECT_FALSE(err) << c.name << ": " << err.Message();
        break;
      case Want::MalformedHead:
        EXPECT_EQ(failure, nullptr) << c.name;
        // rfind with position 0 checks only that the message starts with this text; whatever
        // follows it may vary.
        EXPECT_EQ(err.Message().rfind("malformed reply head from server", 0), 0u)
            << c.name << ": " << err.Message();
        break;
      case Want::Exchange:
      case Want::Connect:
        ASSERT_NE(failure, nullptr) << c.name << ": " << err.Message();
        EXPECT_EQ(failure->stage(), c.want == Want::Exchange ? Stage::Exchange : Stage::Connect) << c.name;
        EXPECT_NE(err.Message(), "") << c.name;
        break;
    }
    if (std::string(c.name) == "folded header") {
      EXPECT_EQ(resp->header["X-A"], std::vector<std::string>{"one two"});
      EXPECT_EQ(item.A, 3);
    }
  }
}

// Both transports read the announced length and grow the body through
// these two.
TEST(RestTransport, BodyLimits) {
  // Only sizes above kMaxBodyBytes (16 MiB, 16777216 bytes) or numbers too long to hold give
  // nullopt. Empty, negative, hex and mixed text all give 0.
  const std::pair<const char*, std::optional<size_t>> lengths[] = {
      {"0", 0},
      {"42", 42},
      {"16777216", rest::kMaxBodyBytes},
      {"16777217", std::nullopt},
      {"99999999999999999999999999", std::nullopt},  // too long for any number
      {"", 0},
      {"-1", 0},
      {"12abc", 0},
      {"0x10", 0},
  };
  for (const auto& [value, want] : lengths) EXPECT_EQ(rest::AnnouncedBodySize(value), want) << value;

  std::string body;
  // A 1 MiB piece: sixteen appends reach kMaxBodyBytes exactly, showing the limit itself is
  // allowed.
  const std::string piece(1u << 20, 'x');
  for (size_t i = 0; i < rest::kMaxBodyBytes / piece.size(); ++i) ASSERT_TRUE(rest::AppendBody(body, piece));
  EXPECT_EQ(body.size(), rest::kMaxBodyBytes);
  // One more byte is refused and the body is left unchanged, while an empty append at the limit
  // still succeeds.
  EXPECT_FALSE(rest::AppendBody(body, "y"));
  EXPECT_EQ(body.size(), rest::kMaxBodyBytes);
  EXPECT_TRUE(rest::AppendBody(body, ""));
}

// A head over the limit is refused by the transport's own check, with its own
// text, however it is split into lines; a head of ordinary size passes.
TEST(RestTransport, ReplyHeadOverTheLimitIsRefusedAsTooLarge) {
  ScopedEnv noProxy("http_proxy", nullptr);
  // Builds a head of `lines` filler headers, each value being `length` bytes long, followed by an
  // empty body. Together these control the total size of the head and the length of a single line.
  auto headOf = [](size_t lines, size_t length) {
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (size_t i = 0; i < lines; ++i)
      head += "X-Filler-" + std::to_string(i) + ": " + std::string(length, 'f') + "\r\n";
    return head + "Content-Length: 0\r\n\r\n";
  };
  struct Case {
    const char* name;
    std::string head;
    bool refused;
  };
  const Case cases[] = {
      {"2 MB in short lines", headOf(2000, 1000), true},
      {"just over the limit in short lines", headOf(rest::kMaxHeaderBytes / 1000 + 1, 1000), true},
      {"one line over the library's line limit", headOf(1, 200 << 10), true},
      {"many short lines under the limit", headOf(rest::kMaxHeaderBytes / 1000 - 8, 1000), false},
  };
  for (const Case& c : cases) {
    RawServer raw(c.head);
    rest::Request r = rest::GetRequest(raw.URL());
    auto [resp, err] = rest::Client(rest::NewCurlTransport({})).Do(r);
    EXPECT_EQ(resp.has_value(), !c.refused) << c.name;
    EXPECT_EQ(err.Message(), c.refused ? rest::HeadTooLargeText() : "") << c.name;
  }
}

TEST(RestTransport, TimeOutWhenTheServerNeverAnswers) {
  ScopedEnv noProxy("http_proxy", nullptr);
  // The kernel completes the connection; nobody ever reads or answers.
  testsupport::SilentServer silent;
  rest::Client cl(rest::NewCurlTransport({}));
  // The one-second Timeout is the only limit set, so it is what ends the exchange.
  cl.Options.Timeout = std::chrono::seconds(1);
  rest::Request r = rest::GetRequest(silent.URL() + "/");
  auto start = std::chrono::steady_clock::now();
  auto [resp, err] = cl.Do(r);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(resp.has_value());
  // The server was reached and then kept silent: the exchange failed, and
  // not before the time-out had passed.
  const auto* failure = err.As<rest::TransportError>();
  ASSERT_NE(failure, nullptr) << err.Message();
  EXPECT_EQ(failure->stage(), rest::TransportError::Stage::Exchange) << err.Message();
  // A lower bound of 900 ms leaves slack for clock granularity while still showing that the
  // failure did not come early.
  EXPECT_GE(took, std::chrono::milliseconds(900));
}

TEST(RestTransport, DeadlineEndsAReplyThatKeepsTrickling) {
  ScopedEnv noProxy("http_proxy", nullptr);
  // A reply that gains one byte every 50 ms: always progressing, complete
  // only after some twelve seconds, so only a limit on the whole exchange
  // ends it.
  testsupport::FaultServer server(testsupport::Fault::TrickleAll(
      "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(200, 'x') + "\r\nContent-Length: 0\r\n\r\n",
      std::chrono::milliseconds(50)));
  rest::Client cl(rest::NewCurlTransport({}));
  cl.Options.Timeout = std::chrono::seconds(1);
  // The 400 ms Deadline bounds the whole exchange and is what ends it here.
  cl.Options.Deadline = std::chrono::milliseconds(400);
  rest::Request r = rest::GetRequest(server.URL() + "/");
  auto start = std::chrono::steady_clock::now();
  auto [resp, err] = cl.Do(r);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(resp.has_value());
  const auto* failure = err.As<rest::TransportError>();
  ASSERT_NE(failure, nullptr) << err.Message();
  EXPECT_EQ(failure->stage(), rest::TransportError::Stage::Exchange) << err.Message();
  // Ended by the deadline: after it, and long before the server's twelve
  // seconds of trickling would have ended the exchange.
  EXPECT_GE(took, std::chrono::milliseconds(350));
  EXPECT_LT(took, std::chrono::seconds(8));
}

}  // namespace
