// The loopback servers on Windows: the cpp-httplib server, plain HTTP only.
// The raw servers and the proxy are written with POSIX sockets; the tests
// that use them are in the list that does not run under Wine. The
// misbehaving server is fault_server.cpp, the same on both.
#include <windows.h>

#include <stdexcept>

#include "support/loopback.h"

namespace testsupport {

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const std::string&, const std::string&) {
  throw std::runtime_error("no TLS test server on Windows");
}

LoopbackServer::~LoopbackServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::URL() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// No openssl command to make one with: no TLS test server here either.
TestCA MakeTestCA(const std::string&) {
  return {};
}

std::string NoTlsTestServer() {
  return "the TLS test server is cpp-httplib over OpenSSL, which is not built for Windows";
}

// Wine's ntdll exports its version; Windows' does not.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void LoopbackServer::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

}  // namespace testsupport
