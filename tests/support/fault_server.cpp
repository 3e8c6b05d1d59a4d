#include "support/fault_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

constexpr size_t kMaxRequestBytes = 1u << 20;
constexpr size_t kStreamChunk = 64u << 10;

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
  size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<size_t>(std::strtoull(head.c_str() + at + 17, nullptr, 10));
}

std::string hex(size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%zx", n);
  return buf;
}

}  // namespace

Fault Fault::Status(int code, const std::string& contentType, const std::string& body) {
  Fault f;
  f.head = "HTTP/1.1 " + std::to_string(code) + " " + reasonPhrase(code) + "\r\n";
  if (!contentType.empty()) f.head += "Content-Type: " + contentType + "\r\n";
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
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) std::abort();
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0) {
    std::abort();
  }
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultServer::~FaultServer() {
  stop_ = true;
  ssize_t ignored = write(wakeFds_[1], "x", 1);
  (void)ignored;
  acceptor_.join();
  {
    // Unblocks a worker that is sending into a full socket.
    std::lock_guard<std::mutex> lock(mu_);
    for (int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : workers_) t.join();
  close(listenFd_);
  close(wakeFds_[0]);
  close(wakeFds_[1]);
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
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (poll(p, 2, -1) <= 0 || p[1].revents) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mu_);
    if (connections_++ == 0) first_ = std::chrono::steady_clock::now();
    open_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

bool FaultServer::pause(int fd, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    int n = poll(p, 2, static_cast<int>(left.count()));
    if (n < 0) return false;
    if (n == 0) return true;
    if (p[1].revents) return false;
    char buf[4096];
    if (recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) return false;  // the client went away
  }
}

bool FaultServer::sendAll(int fd, const char* data, size_t size, bool body) {
  size_t off = 0;
  while (off < size) {
    if (stop_) return false;
    ssize_t n = send(fd, data + off, size - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
    if (body) bodyBytesSent_ += static_cast<uint64_t>(n);
  }
  return true;
}

void FaultServer::serve(int fd) {
  auto finish = [&](bool graceful) {
    if (graceful) {
      // Half-close and let the client read the reply before the socket goes.
      shutdown(fd, SHUT_WR);
      while (pause(fd, 2000)) {
      }
    }
    std::lock_guard<std::mutex> lock(mu_);
    std::erase(open_, fd);
    close(fd);
  };

  // The request head and its body, so that closing never resets a reply.
  std::string request;
  size_t want = std::string::npos;
  char buf[16384];
  while (request.size() < kMaxRequestBytes && (want == std::string::npos || request.size() < want)) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (poll(p, 2, 10000) <= 0 || p[1].revents) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
    size_t end = request.find("\r\n\r\n");
    if (want == std::string::npos && end != std::string::npos) want = end + 4 + contentLength(request);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    heads_.push_back(request.substr(0, request.find("\r\n\r\n")));
  }

  switch (fault_.kind) {
    case Fault::Kind::Reply:
      sendAll(fd, fault_.head.data(), fault_.head.size(), false);
      sendAll(fd, fault_.body.data(), fault_.body.size(), true);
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
          if (!sendAll(fd, &c, 1, true) || !pause(fd, static_cast<int>(fault_.trickleEvery.count()))) break;
        }
      }
      break;
    case Fault::Kind::Stream: {
      if (!sendAll(fd, fault_.head.data(), fault_.head.size(), false)) break;
      std::string chunk(kStreamChunk, ' ');
      chunk[0] = '[';
      uint64_t left = fault_.streamBytes;
      bool ok = true;
      while (ok && left > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, kStreamChunk));
        if (fault_.chunked) ok = sendAll(fd, (hex(n) + "\r\n").c_str(), hex(n).size() + 2, false);
        ok = ok && sendAll(fd, chunk.data(), n, true);
        if (fault_.chunked) ok = ok && sendAll(fd, "\r\n", 2, false);
        chunk[0] = ' ';
        left -= n;
      }
      if (ok && fault_.chunked) sendAll(fd, "0\r\n\r\n", 5, false);
      break;
    }
    case Fault::Kind::Reset: {
      linger l{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      break;
    }
  }
  finish(false);
}

}  // namespace testsupport
