/*
 * Wraps the loopback socket calls in POSIX sockets; each call turns a failure into kNone or -1 and
 * closes anything it opened first. Every socket is made close-on-exec, so a child process the
 * tests start never keeps a connection open. A server calls ListenLoopback, then WaitReadable and
 * Accept, then Recv, Send and the shutdown calls.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/socket.h"

namespace testsupport::sock {

Socket ListenLoopback(int& port, int backlog) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNone;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The zeroed address leaves port 0, so bind takes any free port and getsockname reads back which
  // one; `port` is set only after all three calls succeed.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return kNone;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

Socket Accept(Socket listener) {
  int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? kNone : fd;
}

Socket ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNone;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return kNone;
  }
  return fd;
}

Socket StartConnectLoopback(int port) {
  // The socket stays non-blocking after this returns, so a later Recv or Send on it returns -1
  // instead of waiting.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return kNone;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // EINPROGRESS only means the handshake is still under way, so it counts as success.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    close(fd);
    return kNone;
  }
  return fd;
}

int WaitReadable(Socket s, int ms) {
  pollfd p{static_cast<int>(s), POLLIN, 0};
  int n = poll(&p, 1, ms);
  return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

long Recv(Socket s, char* buf, size_t size) {
  return static_cast<long>(recv(static_cast<int>(s), buf, size, 0));
}

long Send(Socket s, const char* data, size_t size) {
  // MSG_NOSIGNAL turns a write to a closed peer into -1 instead of a SIGPIPE that would end the
  // test program.
  return static_cast<long>(send(static_cast<int>(s), data, size, MSG_NOSIGNAL));
}

void ShutdownSend(Socket s) {
  shutdown(static_cast<int>(s), SHUT_WR);
}

void ShutdownBoth(Socket s) {
  shutdown(static_cast<int>(s), SHUT_RDWR);
}

void ResetOnClose(Socket s) {
  // Linger on with a zero time-out makes the next close drop unsent data and send a reset.
  linger l{1, 0};
  setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void Close(Socket s) {
  close(static_cast<int>(s));
}

}  // namespace testsupport::sock
