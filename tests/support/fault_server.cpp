/*
 * Serves one scripted fault to every connection on a loopback listener. The constructor starts an
 * acceptor thread that polls the listener in 50 ms slices and starts one worker thread running
 * serve for each accepted socket. serve reads the request, records its head and then sends,
 * stalls, trickles, streams or resets as the fault's kind says. heads_, open_, workers_ and first_
 * are shared between threads under mu_, while the counters are atomics. The destructor raises
 * stop_, and every wait loop checks it, so all threads end within one check interval.
 */
#include "support/fault_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/socket.h"

namespace testsupport {

namespace {

// At most 1 MiB of a request is read, whatever its Content-Length asks for.
constexpr size_t kMaxRequestBytes = 1u << 20;
constexpr size_t kStreamChunk = 64u << 10;
// How often a waiting server thread looks at the stop flag.
constexpr int kStopCheckMs = 50;

// Codes not listed still give a valid status line; 418 becomes "HTTP/1.1 418 Status".
std::string reasonPhrase(int code) {
  switch (code) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 408:
      return "Request Timeout";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Status";
  }
}

// The value of Content-Length in a request head, 0 when there is none.
size_t contentLength(const std::string& head) {
  std::string lower;
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The search runs on a lowercased copy because header names match without regard to case, and
  // the leading CRLF means a match starts a header line. The offset 17 is the length of that
  // search string, so strtoull reads the digits from the original head; a missing or non-numeric
  // value gives 0.
  size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<size_t>(std::strtoull(head.c_str() + at + 17, nullptr, 10));
}

std::string hex(size_t n) {
  char buf[32];
  // Chunk sizes are lowercase hex with no prefix, so 65536 becomes "10000".
  std::snprintf(buf, sizeof buf, "%zx", n);
  return buf;
}

}  // namespace

Fault Fault::Status(int code, const std::string& contentType, const std::string& body) {
  Fault f;
  f.head = "HTTP/1.1 " + std::to_string(code) + " " + reasonPhrase(code) + "\r\n";
  if (!contentType.empty()) f.head += "Content-Type: " + contentType + "\r\n";
  // Connection: close and an exact Content-Length tell the client where the reply ends.
  f.head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  f.body = body;
  return f;
}

Fault Fault::Redirect(int code, const std::string& location) {
  Fault f;
  f.head = "HTTP/1.1 " + std::to_string(code) + " " + reasonPhrase(code) + "\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  return f;
}

// The bytes go into head with an empty body, so a Raw reply counts none of them in BodyBytesSent.
Fault Fault::Raw(std::string bytes) {
  Fault f;
  f.head = std::move(bytes);
  return f;
}

Fault Fault::Silence() {
  Fault f;
  f.kind = Kind::Silent;
  return f;
}

Fault Fault::HeadThenStall(uint64_t length) {
  Fault f;
  f.kind = Kind::Stall;
  f.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
  return f;
}

Fault Fault::TrickleAll(const std::string& reply, std::chrono::milliseconds every) {
  Fault f;
  f.kind = Kind::Trickle;
  f.body = reply;
  f.trickleEvery = every;
  return f;
}

// The head announces the whole length at once; the body is "[" followed by blanks, sent one byte
// per trickleEvery, which defaults to one second.
Fault Fault::TrickleBody(size_t length) {
  Fault f = HeadThenStall(length);
  f.kind = Kind::Trickle;
  f.body = std::string(length, ' ');
  if (length > 0) f.body[0] = '[';
  return f;
}

Fault Fault::Reset() {
  Fault f;
  f.kind = Kind::Reset;
  return f;
}

Fault Fault::Endless(uint64_t bytes, bool chunked) {
  Fault f;
  f.kind = Kind::Stream;
  f.streamBytes = bytes;
  f.chunked = chunked;
  f.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  f.head += chunked ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(bytes) + "\r\n";
  f.head += "\r\n";
  return f;
}

FaultServer::FaultServer(Fault fault) : fault_(std::move(fault)) {
  // Without a listener nothing can run, so a failed listen aborts the test program.
  listenFd_ = sock::ListenLoopback(port_, 64);
  if (listenFd_ == sock::kNone) std::abort();
  acceptor_ = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined before the sockets are shut down, so no new worker or socket is added
// while the workers are joined; the listener closes last.
FaultServer::~FaultServer() {
  stop_ = true;
  acceptor_.join();
  {
    // Unblocks a worker that is sending into a full socket.
    std::lock_guard<std::mutex> lock(mu_);
    for (sock::Socket fd : open_) sock::ShutdownBoth(fd);
  }
  for (std::thread& t : workers_) t.join();
  sock::Close(listenFd_);
}

std::vector<std::string> FaultServer::Heads() {
  std::lock_guard<std::mutex> lock(mu_);
  return heads_;
}

std::chrono::steady_clock::time_point FaultServer::FirstConnection() {
  std::lock_guard<std::mutex> lock(mu_);
  return first_;
}

void FaultServer::acceptLoop() {
  while (!stop_) {
    // Timeouts and errors both loop back, so stop_ is seen at least every 50 ms.
    if (sock::WaitReadable(listenFd_, kStopCheckMs) <= 0) continue;
    sock::Socket fd = sock::Accept(listenFd_);
    if (fd == sock::kNone) continue;
    std::lock_guard<std::mutex> lock(mu_);
    // Only the first accepted connection sets first_, under the same lock that guards heads_.
    if (connections_++ == 0) first_ = std::chrono::steady_clock::now();
    open_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// Anything the client sends while the server waits is read and thrown away; a read of 0 or less
// means the client closed its end. Each wait lasts at most 50 ms, so stop_ is noticed.
bool FaultServer::pause(sock::Socket fd, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (stop_) return false;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    int n = sock::WaitReadable(fd, static_cast<int>(std::min<long long>(left.count(), kStopCheckMs)));
    if (n < 0) return false;
    if (n == 0) continue;
    char buf[4096];
    if (sock::Recv(fd, buf, sizeof buf) <= 0) return false;  // the client went away
  }
}

// Loops over partial sends; the body counter grows by what each send accepted, so it stays exact
// when a send is cut short. An empty buffer returns true without sending.
bool FaultServer::sendAll(sock::Socket fd, const char* data, size_t size, bool body) {
  size_t off = 0;
  while (off < size) {
    if (stop_) return false;
    long n = sock::Send(fd, data + off, size - off);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
    if (body) bodyBytesSent_ += static_cast<uint64_t>(n);
  }
  return true;
}

void FaultServer::serve(sock::Socket fd) {
  // A graceful finish half-closes the socket and keeps it open in 2 s pauses until the client
  // closes it or the server stops. The socket is removed from open_ before it is closed, so the
  // destructor never shuts down a closed descriptor.
  auto finish = [&](bool graceful) {
    if (graceful) {
      // Half-close and let the client read the reply before the socket goes.
      sock::ShutdownSend(fd);
      while (pause(fd, 2000)) {
      }
    }
    std::lock_guard<std::mutex> lock(mu_);
    std::erase(open_, fd);
    sock::Close(fd);
  };

  // The request head and its body, so that closing never resets a reply.
  std::string request;
  // The head ends at the first blank line; with that line at offset 96 and Content-Length 20, want
  // = 96 + 4 + 20 = 120.
  size_t want = std::string::npos;
  char buf[16384];
  // Reading ends after 10 s, on stop, on error, on peer close or at the cap; the head is recorded
  // even when it is incomplete.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (request.size() < kMaxRequestBytes && (want == std::string::npos || request.size() < want)) {
    if (stop_ || std::chrono::steady_clock::now() > giveUp) break;
    int ready = sock::WaitReadable(fd, kStopCheckMs);
    if (ready < 0) break;
    if (ready == 0) continue;
    long n = sock::Recv(fd, buf, sizeof buf);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
    size_t end = request.find("\r\n\r\n");
    if (want == std::string::npos && end != std::string::npos) want = end + 4 + contentLength(request);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    // When no blank line arrived, find returns npos and the whole partial request is kept.
    heads_.push_back(request.substr(0, request.find("\r\n\r\n")));
  }

  switch (fault_.kind) {
    case Fault::Kind::Reply:
      sendAll(fd, fault_.head.data(), fault_.head.size(), false);
      sendAll(fd, fault_.body.data(), fault_.body.size(), true);
      // Reply is the only kind that half-closes gracefully; every other kind falls through to an
      // abrupt close.
      finish(true);
      return;
    case Fault::Kind::Silent:
      while (pause(fd, 1000)) {
      }
      break;
    case Fault::Kind::Stall:
      if (sendAll(fd, fault_.head.data(), fault_.head.size(), false) &&
          sendAll(fd, fault_.body.data(), fault_.body.size(), true)) {
        while (pause(fd, 1000)) {
        }
      }
      break;
    case Fault::Kind::Trickle:
      if (sendAll(fd, fault_.head.data(), fault_.head.size(), false)) {
        for (char c : fault_.body) {
          // With TrickleAll the head is empty and sends at once, so the whole reply trickles one
          // byte at a time; a client that goes away ends the loop.
          if (!sendAll(fd, &c, 1, true) || !pause(fd, static_cast<int>(fault_.trickleEvery.count()))) break;
        }
      }
      break;
    case Fault::Kind::Stream: {
      if (!sendAll(fd, fault_.head.data(), fault_.head.size(), false)) break;
      std::string chunk(kStreamChunk, ' ');
      // Only the first chunk starts with "["; after it is sent the first byte becomes a blank for
      // every later chunk.
      chunk[0] = '[';
      uint64_t left = fault_.streamBytes;
      bool ok = true;
      while (ok && left > 0) {
        // 150000 bytes go out as 65536, 65536 and 18928, with chunk heads "10000", "10000" and
        // "49f0".
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, kStreamChunk));
        if (fault_.chunked) ok = sendAll(fd, (hex(n) + "\r\n").c_str(), hex(n).size() + 2, false);
        ok = ok && sendAll(fd, chunk.data(), n, true);
        if (fault_.chunked) ok = ok && sendAll(fd, "\r\n", 2, false);
        chunk[0] = ' ';
        left -= n;
      }
      // The zero-size chunk ends a chunked body, and it is sent only when every chunk before it
      // went out.
      if (ok && fault_.chunked) sendAll(fd, "0\r\n\r\n", 5, false);
      break;
    }
    case Fault::Kind::Reset:
      // The reset takes effect when finish closes the socket below.
      sock::ResetOnClose(fd);
      break;
  }
  finish(false);
}

}  // namespace testsupport
