// A loopback HTTP server that misbehaves on purpose: it answers every
// connection with one scripted fault (an error status, silence, a stalled or
// trickled reply, a reset, an oversized head or body, broken framing, a
// redirect). Raw sockets, because no well-behaved server library can send
// these: one server for POSIX and Windows (support/socket.h). Bound to
// 127.0.0.1 on a free port; stops when it goes out of scope.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/socket.h"

namespace testsupport {

// What the server does with each connection after reading the request.
struct Fault {
  enum class Kind {
    Reply,    // send `head` + `body`, then close
    Silent,   // read the request, never answer
    Stall,    // send `head` + `body`, then keep the connection open, silent
    Trickle,  // send `head`, then `body` one byte every `trickleEvery`
    Reset,    // read the request, then reset the connection (SO_LINGER 0)
    Stream,   // send `head`, then `streamBytes` of body made on the fly
  };
  Kind kind = Kind::Reply;
  std::string head;
  std::string body;
  uint64_t streamBytes = 0;
  bool chunked = false;  // Stream: the body in 64 KiB chunks
  std::chrono::milliseconds trickleEvery{1000};

  // A complete reply with that status, content type and body.
  static Fault Status(int code, const std::string& contentType, const std::string& body);
  // A redirect to that location, with an empty body.
  static Fault Redirect(int code, const std::string& location);
  // Fixed bytes, sent as they are.
  static Fault Raw(std::string bytes);
  static Fault Silence();
  // A reply head announcing `length` body bytes, then nothing more.
  static Fault HeadThenStall(uint64_t length);
  // A whole reply (head included), one byte every `every`.
  static Fault TrickleAll(const std::string& reply,
                          std::chrono::milliseconds every = std::chrono::seconds(1));
  // A reply head announcing `length` body bytes at once, then the body one
  // byte a second.
  static Fault TrickleBody(size_t length);
  static Fault Reset();
  // A 200 reply with a body of that many bytes ("[" then blanks), generated
  // while it is sent; with `chunked` it has no Content-Length.
  static Fault Endless(uint64_t bytes, bool chunked);
};

class FaultServer {
 public:
  explicit FaultServer(Fault fault);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  int port() const { return port_; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Connections accepted so far: each attempt of a client opens one.
  int Connections() const { return connections_; }
  // The request heads read so far.
  std::vector<std::string> Heads();
  // When the first connection was accepted (the epoch of the steady clock
  // when none was).
  std::chrono::steady_clock::time_point FirstConnection();
  // Body bytes written to all clients so far.
  uint64_t BodyBytesSent() const { return bodyBytesSent_; }

 private:
  void acceptLoop();
  void serve(sock::Socket fd);
  // Waits until `ms` have passed (true), or the server stops or the peer
  // closes its end (false).
  bool pause(sock::Socket fd, int ms);
  bool sendAll(sock::Socket fd, const char* data, size_t size, bool body);

  Fault fault_;
  sock::Socket listenFd_ = sock::kNone;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<uint64_t> bodyBytesSent_{0};
  std::mutex mu_;
  std::vector<std::string> heads_;
  std::chrono::steady_clock::time_point first_{};
  std::vector<sock::Socket> open_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace testsupport
