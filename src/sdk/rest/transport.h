// The transport interface the REST client sends through: one call that sends
// a built request and returns the reply with its body read into memory.
// Production uses libcurl; tests use scripted fakes.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/url.h"
#include "sdk/rest/header.h"

namespace rest {

// The most reply body a transport buffers; a larger body is a read error.
constexpr size_t kMaxBodyBytes = 16u << 20;
// The most reply head a transport reads; a larger head is refused. It stays
// below what libcurl refuses on its own (300 KiB of head, checked after a
// line of up to 100 KiB), so that a head too large is always refused here and
// named as such, never reported as a failure to connect.
constexpr size_t kMaxHeaderBytes = 128u << 10;
// The most redirects a request that may follow them follows.
constexpr int kMaxRedirects = 5;

// A request ready to send: what Request::Build makes.
struct HTTPRequest {
  std::string Method;
  std::string URL;
  Header header;
  std::string Body;
  bool HasBody = false;
};

// How one request is sent.
struct RoundTripOptions {
  // Connect time-out, and the longest time without any progress while
  // waiting for or reading the reply; zero means no limit.
  std::chrono::seconds Timeout{0};
  // The longest time the whole exchange may take, from name lookup to the
  // last byte of the reply; zero means no limit.
  std::chrono::milliseconds Deadline{0};
  // Whether redirects may be followed (at most five). Requests that carry
  // credentials (Authorization or X-Auth-* headers) never follow one: a 3xx
  // reply comes back as it is.
  bool FollowRedirects = false;
};

// Why no reply arrived. Connect: the server was not reached (name lookup,
// connect, proxy, certificate check, a connect time-out). Exchange: the
// server was reached but the exchange failed (no reply head in time, a
// handshake time-out, the connection broken mid-exchange).
class TransportError : public base::Error {
 public:
  enum class Stage { Connect, Exchange };
  TransportError(Stage stage, std::string text) : stage_(stage), text_(std::move(text)) {}
  std::string Message() const override { return text_; }
  Stage stage() const { return stage_; }

 private:
  Stage stage_;
  std::string text_;
};

struct Response {
  int StatusCode = 0;
  std::string Status;  // "404 Not Found"
  std::string Proto;   // "HTTP/1.1"
  Header header;
  std::string Body;
  // Set when the body could not be read whole (cut short, over
  // kMaxBodyBytes); Body then holds what arrived.
  base::Err BodyError;
};

// What every transport refuses before it sends anything: a URL that does not
// parse, a scheme other than http and https, no host or one that is not
// ASCII, a header name or value that may not be sent. Returns the parsed
// URL.
base::Result<url::URL> CheckRequest(const HTTPRequest& request);

// What a reply's Content-Length value means for the body buffer: the length
// to reserve, 0 for a value that is no number, or nothing when the body it
// announces is over kMaxBodyBytes (a run of digits too long for a number
// included). Such a body is refused before a byte of it is read.
std::optional<size_t> AnnouncedBodySize(std::string_view contentLength);

// Appends a piece of a reply body; false, with nothing appended, when the
// body would pass kMaxBodyBytes. Past the first MiB the buffer goes to the
// limit at once: the steps of a doubling series would each stay with the
// allocator.
bool AppendBody(std::string& body, std::string_view piece);

// The text of the body error for a body over kMaxBodyBytes.
std::string BodyTooLargeText();
// The text of the error for a reply head over kMaxHeaderBytes.
std::string HeadTooLargeText();

class Transport {
 public:
  virtual ~Transport() = default;
  // The reply, or an error when none arrived (the request could not be sent,
  // no reply or a malformed reply head).
  virtual base::Result<Response> RoundTrip(const HTTPRequest& request, const RoundTripOptions& options) = 0;
};

}  // namespace rest
