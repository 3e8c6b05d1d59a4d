// Loopback servers for tests of the HTTP layer: a cpp-httplib server (plain
// or TLS) on 127.0.0.1 and a free port, a raw server that answers each
// connection with fixed bytes (for replies no well-behaved server sends), and
// a small forwarding HTTP proxy. Each stops when it goes out of scope.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT 1
#endif
#include <httplib.h>

#include "support/socket.h"

namespace testsupport {

// Runs an httplib server bound to 127.0.0.1 on a free port.
class LoopbackServer {
 public:
  // A plain HTTP server.
  LoopbackServer();
  // A TLS server with that certificate chain and key (PEM files).
  LoopbackServer(const std::string& certFile, const std::string& keyFile);
  ~LoopbackServer();

  httplib::Server& server() { return *server_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (or https).
  std::string URL() const;
  // Starts listening; call after registering the handlers.
  void Start();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
};

// Accepts connections on 127.0.0.1 and answers each with fixed bytes after
// reading the request head, then closes the connection.
class RawServer {
 public:
  explicit RawServer(std::string reply);
  ~RawServer();
  int port() const { return port_; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request heads received so far, bytes as they came.
  std::vector<std::string> Heads();

 private:
  void loop();
  std::string reply_;
  std::mutex mu_;
  std::vector<std::string> heads_;
  sock::Socket fd_ = sock::kNone;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A socket on 127.0.0.1 that listens and never accepts: the system completes
// connections into its backlog, and a client's request is never answered.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  sock::Socket fd_ = sock::kNone;
  int port_ = 0;
};

// A forwarding HTTP proxy for plain http:// requests: reads the request with
// its absolute URL, records the request line, sends it to the origin on
// 127.0.0.1 in origin form and copies the reply back.
class ForwardProxy {
 public:
  ForwardProxy();
  ~ForwardProxy();
  int port() const { return port_; }
  std::vector<std::string> RequestLines();

 private:
  void loop();
  void serve(sock::Socket client);
  sock::Socket fd_ = sock::kNone;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

// A certificate authority made for one test, with a server certificate for
// 127.0.0.1 it signed; all files live in a temporary directory.
struct TestCA {
  std::string dir;
  std::string caFile;         // the CA certificate (PEM)
  std::string hashedDir;      // a directory holding the CA under its hash name
  std::string serverCert;     // server certificate (PEM)
  std::string otherNameCert;  // one for another host (elsewhere.invalid), same key
  std::string serverKey;
};
// Makes the files in dir; an empty caFile on failure.
TestCA MakeTestCA(const std::string& dir);

// Whether the tests run under Wine.
bool UnderWine();

}  // namespace testsupport
