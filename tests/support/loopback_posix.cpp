#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace testsupport {

namespace {

// A listening socket on 127.0.0.1 and a free port.
int listenLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, 16);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// Waits for a connection, giving up every 50 ms to look at the stop flag.
int acceptUnless(int fd, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) return accept(fd, nullptr, nullptr);
  }
  return -1;
}

// Reads up to the end of the request head (and no further than 64 KiB).
std::string readHead(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < (64u << 10)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  return head;
}

void writeAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

int connectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), tls_(true) {}

LoopbackServer::~LoopbackServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::URL() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

RawServer::RawServer(std::string reply) : reply_(std::move(reply)) {
  fd_ = listenLoopback(port_);
  thread_ = std::thread([this] { loop(); });
}

RawServer::~RawServer() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

void RawServer::loop() {
  for (;;) {
    int c = acceptUnless(fd_, stop_);
    if (c < 0) return;
    std::string head = readHead(c);
    {
      std::lock_guard<std::mutex> lock(mu_);
      heads_.push_back(head);
    }
    writeAll(c, reply_);
    shutdown(c, SHUT_RDWR);
    close(c);
  }
}

SilentServer::SilentServer() {
  fd_ = listenLoopback(port_);
}

SilentServer::~SilentServer() {
  close(fd_);
}

std::vector<std::string> RawServer::Heads() {
  std::lock_guard<std::mutex> lock(mu_);
  return heads_;
}

ForwardProxy::ForwardProxy() {
  fd_ = listenLoopback(port_);
  thread_ = std::thread([this] { loop(); });
}

ForwardProxy::~ForwardProxy() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

std::vector<std::string> ForwardProxy::RequestLines() {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

void ForwardProxy::loop() {
  for (;;) {
    int c = acceptUnless(fd_, stop_);
    if (c < 0) return;
    serve(c);
    close(c);
  }
}

void ForwardProxy::serve(int client) {
  std::string head = readHead(client);
  size_t eol = head.find("\r\n");
  if (eol == std::string::npos) return;
  std::string line = head.substr(0, eol);
  {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.push_back(line);
  }
  // "GET http://127.0.0.1:PORT/path HTTP/1.1"
  size_t sp1 = line.find(' ');
  size_t sp2 = line.rfind(' ');
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string prefix = "http://127.0.0.1:";
  if (target.rfind(prefix, 0) != 0) {
    writeAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  size_t slash = target.find('/', prefix.size());
  int port = std::atoi(target.substr(prefix.size(), slash - prefix.size()).c_str());
  std::string path = slash == std::string::npos ? "/" : target.substr(slash);
  std::string rest = head.substr(eol + 2);
  int origin = connectLoopback(port);
  if (origin < 0) {
    writeAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  writeAll(origin, line.substr(0, sp1) + " " + path + line.substr(sp2) + "\r\nConnection: close\r\n" + rest);
  char buf[4096];
  for (;;) {
    ssize_t n = read(origin, buf, sizeof buf);
    if (n <= 0) break;
    writeAll(client, std::string(buf, static_cast<size_t>(n)));
  }
  close(origin);
}

TestCA MakeTestCA(const std::string& dir) {
  TestCA ca;
  ca.dir = dir;
  ca.hashedDir = dir + "/hashed";
  std::ofstream(dir + "/ext.cnf") << "subjectAltName=IP:127.0.0.1\n";
  std::string cmd = "cd '" + dir +
                    "' && mkdir -p hashed"
                    " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                    " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Loopback Test CA'"
                    " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                    " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'"
                    " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                    " -out server.pem -days 2 -extfile ext.cnf"
                    " && cp ca.pem hashed/ && openssl rehash hashed"
                    " >/dev/null 2>&1";
  if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) return ca;
  ca.caFile = dir + "/ca.pem";
  ca.serverCert = dir + "/server.pem";
  ca.serverKey = dir + "/server.key";
  return ca;
}

std::string NoTlsTestServer() {
  return {};
}

bool UnderWine() {
  return false;
}

}  // namespace testsupport
