/*
 * Wraps the same loopback socket calls in Winsock, behind the same header as the POSIX version.
 * Winsock is started lazily by the first call that makes a socket. A SOCKET is stored in the
 * integer Socket type and converted back on each call. Sizes are clamped to the int that Winsock
 * takes. New sockets are created non-inheritable and accepted ones are marked so afterwards, so a
 * child process never keeps a connection alive. Results follow the header: kNone, or -1 for
 * SOCKET_ERROR.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

#include "support/socket.h"

namespace testsupport::sock {

namespace {

// Winsock starts once per process, before the first socket.
bool started() {
  // A function-local static runs WSAStartup once, even when several threads make their first
  // socket at once; a failure is remembered, so every later call also returns kNone.
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

SOCKET raw(Socket s) {
  return static_cast<SOCKET>(s);
}

Socket wrap(SOCKET s) {
  // INVALID_SOCKET maps to kNone so callers test one value on both platforms.
  return s == INVALID_SOCKET ? kNone : static_cast<Socket>(s);
}

int clamp(size_t size) {
  // Winsock lengths are int: a request of 3 GiB is cut to INT_MAX bytes, and the caller sees a
  // shorter count, just as with a partial read or write.
  return static_cast<int>(std::min<size_t>(size, INT_MAX));
}

}  // namespace

Socket ListenLoopback(int& port, int backlog) {
  if (!started()) return kNone;
  // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket out of children started later.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return kNone;
  // Not SO_REUSEADDR: on Windows it lets another socket take the same port.
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  // Port 0 from the zeroed address lets the system pick a free port; getsockname reports it.
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, backlog) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    closesocket(s);
    return kNone;
  }
  port = ntohs(addr.sin_port);
  return wrap(s);
}

Socket Accept(Socket listener) {
  // No started() check here: a listener can only exist after Winsock has started.
  SOCKET s = accept(raw(listener), nullptr, nullptr);
  // The test programs start children that inherit handles: a connection a
  // child held open would outlive the server's end of it.
  if (s != INVALID_SOCKET) SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  return wrap(s);
}

Socket ConnectLoopback(int port) {
  if (!started()) return kNone;
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return kNone;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    closesocket(s);
    return kNone;
  }
  return wrap(s);
}

Socket StartConnectLoopback(int port) {
  if (!started()) return kNone;
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return kNone;
  u_long nonBlocking = 1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(port));
  // FIONBIO is set before connect, so connect returns at once; WSAEWOULDBLOCK is Winsock's code
  // for a handshake still under way.
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
      (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
       WSAGetLastError() != WSAEWOULDBLOCK)) {
    closesocket(s);
    return kNone;
  }
  return wrap(s);
}

int WaitReadable(Socket s, int ms) {
  WSAPOLLFD p{};
  p.fd = raw(s);
  // POLLRDNORM covers incoming data, a pending connection on a listener, and the peer's end.
  p.events = POLLRDNORM;
  int n = WSAPoll(&p, 1, ms);
  return n == SOCKET_ERROR ? -1 : (n > 0 ? 1 : 0);
}

long Recv(Socket s, char* buf, size_t size) {
  int n = recv(raw(s), buf, clamp(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

long Send(Socket s, const char* data, size_t size) {
  // No flag is needed here, because Windows raises no signal on a write to a closed peer.
  int n = send(raw(s), data, clamp(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

void ShutdownSend(Socket s) {
  shutdown(raw(s), SD_SEND);
}

void ShutdownBoth(Socket s) {
  shutdown(raw(s), SD_BOTH);
}

void ResetOnClose(Socket s) {
  linger l{1, 0};
  setsockopt(raw(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
}

void Close(Socket s) {
  closesocket(raw(s));
}

}  // namespace testsupport::sock
